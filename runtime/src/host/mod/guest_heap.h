#pragma once
// The allocator of guest memory that the runtime hands to the guest (kernel32 heaps, COM
// objects, structures that handlers build). Bumps upward through [0x20000000, 0x60000000);
// freed blocks are reused only for the same rounded size, after 4,096 further frees.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace recomp {

struct CpuContext;

inline constexpr uint32_t kHeapStart = 0x20000000u;
inline constexpr uint32_t kHeapEnd = 0x60000000u;
inline constexpr size_t kFreeDelay = 4096;

// A module image the bump path must step over.
struct ImageRange {
  uint32_t base;
  uint32_t size;
};

struct GuestHeap {
  uint32_t heap_top = kHeapStart;
  std::unordered_map<uint32_t, std::vector<uint32_t>> free_lists;
  std::deque<uint32_t> freed_blocks;
  // Every block given back and not handed out again: a second free of one is refused, or the
  // block would later be handed out twice.
  std::unordered_set<uint32_t> free_blocks;
  // Set once by the game thread after the module images are placed.
  std::vector<ImageRange> images;
};

// A block of at least size bytes, 16-byte aligned, with its 16-byte head before it
// (rounded size at p - 16, requested size at p - 12). Stops with "the game's heap is full".
uint32_t guest_heap_alloc(CpuContext& c, uint32_t size);

// The size asked for when a live block was handed out; 0 for an address the heap never handed
// out (or not at a block's start) and for a block given back.
uint32_t guest_heap_block_size(CpuContext& c, uint32_t address);

// Gives a block back; 0, addresses the heap never handed out and blocks already given back are
// ignored.
void guest_heap_free(CpuContext& c, uint32_t address);

}  // namespace recomp
