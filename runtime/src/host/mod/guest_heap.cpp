#include "runtime/src/host/mod/guest_heap.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/sys/stop.h"

namespace recomp {

// Sizes come from the guest (HeapAlloc, GlobalAlloc): all arithmetic is 64-bit so a request
// near 4 GiB can't wrap the top backwards over live blocks.
uint32_t guest_heap_alloc(CpuContext& c, uint32_t size) {
  GuestHeap& heap = c.runtime->heap;
  const uint64_t rounded = ((uint64_t{size == 0 ? 1u : size}) + 15) & ~uint64_t{15};
  if (rounded <= 0xFFFFFFFFu) {
    auto it = heap.free_lists.find(static_cast<uint32_t>(rounded));
    if (it != heap.free_lists.end() && !it->second.empty()) {
      const uint32_t p = it->second.back();
      it->second.pop_back();
      heap.free_blocks.erase(p);
      w32(c, p - 12, size);
      return p;
    }
  }
  uint64_t h = heap.heap_top;
  for (bool moved = true; moved;) {
    moved = false;
    for (const ImageRange& image : heap.images) {
      const uint64_t end = uint64_t{image.base} + image.size;
      if (image.base < h + 16 + rounded && h < end) {
        h = (end + 15) & ~uint64_t{15};
        moved = true;
        break;
      }
    }
  }
  const uint64_t top = h + 16 + rounded;
  if (top >= kHeapEnd) stop("the game's heap is full");
  heap.heap_top = static_cast<uint32_t>(top);
  w32(c, static_cast<uint32_t>(h), static_cast<uint32_t>(rounded));
  w32(c, static_cast<uint32_t>(h) + 4, size);
  return static_cast<uint32_t>(h) + 16;
}

namespace {

// A block this heap handed out and that is not given back: its head is sound.
bool is_live_block(CpuContext& c, uint32_t address) {
  const GuestHeap& heap = c.runtime->heap;
  if ((address & 15) != 0 || address < kHeapStart + 16 || address >= heap.heap_top) return false;
  const uint32_t rounded = r32(c, address - 16);
  return rounded != 0 && (rounded & 15) == 0 && uint64_t{address} + rounded <= heap.heap_top &&
         !heap.free_blocks.contains(address);
}

}  // namespace

uint32_t guest_heap_block_size(CpuContext& c, uint32_t address) {
  if (!is_live_block(c, address)) return 0;
  // The requested size never exceeds the rounded one unless the guest wrote over the head.
  const uint32_t rounded = r32(c, address - 16), requested = r32(c, address - 12);
  return requested <= rounded ? requested : rounded;
}

void guest_heap_free(CpuContext& c, uint32_t address) {
  if (address == 0) return;
  GuestHeap& heap = c.runtime->heap;
  // Only blocks this heap handed out may come back; anything else would later be handed out
  // as memory the heap never owned.
  if (!is_live_block(c, address)) {
    char line[48];
    std::snprintf(line, sizeof line, "  heap: ignored free of 0x%x", address);
    trace_note(line);
    return;
  }
  heap.free_blocks.insert(address);
  heap.freed_blocks.push_back(address);
  while (heap.freed_blocks.size() > kFreeDelay) {
    const uint32_t e = heap.freed_blocks.front();
    heap.freed_blocks.pop_front();
    heap.free_lists[r32(c, e - 16)].push_back(e);
  }
}

}  // namespace recomp
