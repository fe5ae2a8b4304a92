#pragma once
// The engine's tracked heap. Every block carries a header and a trailing guard word and is linked
// into the list of its tag (0-12), so that an owner can free all of its memory at once and a
// console command can report who holds how much.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// In every block's header and last word. Nothing outside the heap's own natives relies on its value.
inline constexpr uint32_t kMemoryGuard = 0x1d4a7e55;
inline constexpr int32_t kMemoryTagCount = 13;

// Sixteen bytes in front of the caller's data. The list heads (kMemoryTagLists) have the same
// layout, with total size and guard 0; each head is the sentinel of a circular list whose next
// link runs from the oldest block to the newest.
struct MemoryBlockHeader {
  static constexpr uint32_t kTotalSize = 0;  // int32: header and trailing guard included
  static constexpr uint32_t kPrevious = 4;
  static constexpr uint32_t kNext = 8;
  static constexpr uint32_t kGuard = 12;
  static constexpr uint32_t kSize = 16;
};

// The tags in use; tag 0 is refused and tag 2 has no owner.
namespace memory_tag {
inline constexpr int32_t kGeneral = 1;  // cleared
inline constexpr int32_t kRenderer = 3;
inline constexpr int32_t kGame = 4;
inline constexpr int32_t kClientGame = 5;
inline constexpr int32_t kObjects = 6;
inline constexpr int32_t kModels = 7;
inline constexpr int32_t kCommands = 8;
inline constexpr int32_t kSound = 9;
inline constexpr int32_t kMap = 10;    // cleared
inline constexpr int32_t kLevel = 11;  // cleared
inline constexpr int32_t kFile = 12;
}  // namespace memory_tag

uint32_t AllocateMemory(CpuContext& c, int32_t size, int32_t tag);
void FreeMemory(CpuContext& c, uint32_t pointer);
void FreeMemoryByTag(CpuContext& c, int32_t tag);
void CheckMemoryGuards(CpuContext& c);
void TouchAllMemory(CpuContext& c);
void InitMemory(CpuContext& c);
void ShutdownMemory(CpuContext& c);
void PrintMemoryReport(CpuContext& c);
uint32_t AllocateGeneralMemory(CpuContext& c, int32_t size);
uint32_t AllocateMapMemory(CpuContext& c, int32_t size);
uint32_t AllocateFileMemory(CpuContext& c, int32_t size);
void FreeMapMemory(CpuContext& c);
void FreeFileMemory(CpuContext& c, uint32_t pointer);
void DoNothing(CpuContext& c);

inline constexpr DispatchEntry kFreeMemory = c_entry<0x438de0, &FreeMemory>;
inline constexpr DispatchEntry kFreeMemoryByTag = c_entry<0x438e60, &FreeMemoryByTag>;
inline constexpr DispatchEntry kAllocateMemory = c_entry<0x438eb0, &AllocateMemory>;
inline constexpr DispatchEntry kCheckMemoryGuards = c_entry<0x438f50, &CheckMemoryGuards>;  // CheckTrackedMemory
inline constexpr DispatchEntry kPrintMemoryReport = c_entry<0x439020, &PrintMemoryReport>;  // command handler
inline constexpr DispatchEntry kInitMemory = c_entry<0x439200, &InitMemory>;                 // InitTrackedHeap
inline constexpr DispatchEntry kShutdownMemory = c_entry<0x439240, &ShutdownMemory>;         // ReleaseTrackedHeap
inline constexpr DispatchEntry kAllocateMapMemory = c_entry<0x439260, &AllocateMapMemory>;
inline constexpr DispatchEntry kAllocateFileMemory = c_entry<0x4392a0, &AllocateFileMemory>;
inline constexpr DispatchEntry kFreeFileMemory = c_entry<0x4392b0, &FreeFileMemory>;
inline constexpr DispatchEntry kDoNothing = c_entry<0x4392c0, &DoNothing>;
inline constexpr DispatchEntry kAllocateGeneralMemory = c_entry<0x4392e0, &AllocateGeneralMemory>;

// Natives without an address of their own: only natives call them, and they make no entry.
// TouchAllMemory (0x438fa0) is reached only by a jump from FinishClientRegistration, whose
// native calls this one.
inline constexpr DispatchEntry kTouchAllMemory = c_entry<0, &TouchAllMemory>;
inline constexpr DispatchEntry kFreeMapMemory = c_entry<0, &FreeMapMemory>;

std::vector<DispatchEntry> memory_entries();

}  // namespace recomp::engine
