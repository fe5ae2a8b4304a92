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

uint32_t allocate_memory(CpuContext& c, int32_t size, int32_t tag);
void free_memory(CpuContext& c, uint32_t pointer);
void free_memory_by_tag(CpuContext& c, int32_t tag);
void check_memory_guards(CpuContext& c);
void touch_all_memory(CpuContext& c);
void init_memory(CpuContext& c);
void shutdown_memory(CpuContext& c);
void print_memory_report(CpuContext& c);
uint32_t allocate_general_memory(CpuContext& c, int32_t size);
uint32_t allocate_map_memory(CpuContext& c, int32_t size);
uint32_t allocate_file_memory(CpuContext& c, int32_t size);
void free_map_memory(CpuContext& c);
void free_file_memory(CpuContext& c, uint32_t pointer);
void do_nothing(CpuContext& c);

inline constexpr DispatchEntry kFreeMemory = c_entry<0x438de0, &free_memory>;
inline constexpr DispatchEntry kFreeMemoryByTag = c_entry<0x438e60, &free_memory_by_tag>;
inline constexpr DispatchEntry kAllocateMemory = c_entry<0x438eb0, &allocate_memory>;
inline constexpr DispatchEntry kCheckMemoryGuards = c_entry<0x438f50, &check_memory_guards>;  // CheckTrackedMemory
inline constexpr DispatchEntry kPrintMemoryReport = c_entry<0x439020, &print_memory_report>;  // command handler
inline constexpr DispatchEntry kInitMemory = c_entry<0x439200, &init_memory>;                 // InitTrackedHeap
inline constexpr DispatchEntry kShutdownMemory = c_entry<0x439240, &shutdown_memory>;         // ReleaseTrackedHeap
inline constexpr DispatchEntry kAllocateMapMemory = c_entry<0x439260, &allocate_map_memory>;
inline constexpr DispatchEntry kAllocateFileMemory = c_entry<0x4392a0, &allocate_file_memory>;
inline constexpr DispatchEntry kFreeFileMemory = c_entry<0x4392b0, &free_file_memory>;
inline constexpr DispatchEntry kDoNothing = c_entry<0x4392c0, &do_nothing>;
inline constexpr DispatchEntry kAllocateGeneralMemory = c_entry<0x4392e0, &allocate_general_memory>;

// Natives without an address of their own: only natives call them, and they make no entry.
// TouchAllMemory (0x438fa0) is reached only by a jump from FinishClientRegistration, whose
// native calls this one.
inline constexpr DispatchEntry kTouchAllMemory = c_entry<0, &touch_all_memory>;
inline constexpr DispatchEntry kFreeMapMemory = c_entry<0, &free_map_memory>;

std::vector<DispatchEntry> memory_entries();

}  // namespace recomp::engine
