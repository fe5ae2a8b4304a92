#include "runtime/src/host/kernel32/memory.h"

#include <algorithm>
#include <cstring>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/mod/guest_heap.h"
#include "runtime/src/host/mod/runtime_state.h"

namespace recomp::kernel32 {
namespace {

constexpr uint32_t kZeroMemory = 0x8;

void zero(CpuContext& c, uint32_t address, uint32_t bytes) { std::memset(guest_span(c, address, bytes), 0, bytes); }

// The size the block was asked with, kept in its head.
uint32_t asked_size(const CpuContext& c, uint32_t block) { return r32(c, block - 12); }

void copy(CpuContext& c, uint32_t to, uint32_t from, uint32_t bytes) {
  std::memmove(guest_span(c, to, bytes), guest_span(c, from, bytes), bytes);
}

}  // namespace

uint32_t HeapAlloc(CpuContext& c, uint32_t, uint32_t flags, uint32_t bytes) {
  const uint32_t block = guest_heap_alloc(c, bytes);
  if (flags & kZeroMemory) zero(c, block, bytes);
  return block;
}

uint32_t HeapFree(CpuContext& c, uint32_t, uint32_t, uint32_t block) {
  guest_heap_free(c, block);
  return 1;
}

// Always moves, so a caller that kept the old address sees the difference at once. Block 0 has
// no head to read: it is a fresh allocation.
uint32_t HeapReAlloc(CpuContext& c, uint32_t heap, uint32_t flags, uint32_t block, uint32_t bytes) {
  if (block == 0) return HeapAlloc(c, heap, flags, bytes);
  const uint32_t moved = guest_heap_alloc(c, bytes);
  if (flags & kZeroMemory) zero(c, moved, bytes);
  copy(c, moved, block, std::min(bytes, asked_size(c, block)));
  guest_heap_free(c, block);
  return moved;
}

uint32_t HeapSize(CpuContext& c, uint32_t, uint32_t, uint32_t block) { return asked_size(c, block); }

uint32_t GlobalAlloc(CpuContext& c, uint32_t, uint32_t bytes) {
  const uint32_t block = guest_heap_alloc(c, bytes);
  zero(c, block, bytes);
  return block;
}

uint32_t GlobalReAlloc(CpuContext& c, uint32_t block, uint32_t bytes, uint32_t) {
  const uint32_t moved = GlobalAlloc(c, 0, bytes);
  if (block != 0) {
    copy(c, moved, block, std::min(bytes, asked_size(c, block)));
    guest_heap_free(c, block);
  }
  return moved;
}

uint32_t GlobalFree(CpuContext& c, uint32_t block) {
  guest_heap_free(c, block);
  return 0;
}

uint32_t VirtualAlloc(CpuContext& c, uint32_t address, uint32_t size, uint32_t, uint32_t) {
  if (address != 0) return address;
  RuntimeState& runtime = *c.runtime;
  const uint64_t next = (uint64_t{runtime.virtual_top} + size + 0xFFFF) & ~uint64_t{0xFFFF};
  if (next > kVirtualLimit) return 0;  // would run into the guest stack
  const uint32_t result = runtime.virtual_top;
  runtime.virtual_top = static_cast<uint32_t>(next);
  return result;
}

uint32_t TlsAlloc(CpuContext& c) {
  std::vector<uint32_t>& slots = c.runtime->tls_slots;
  slots.push_back(0);
  return static_cast<uint32_t>(slots.size() - 1);
}

uint32_t TlsGetValue(CpuContext& c, uint32_t index) {
  c.runtime->last_error = 0;
  const std::vector<uint32_t>& slots = c.runtime->tls_slots;
  return index < slots.size() ? slots[index] : 0;
}

uint32_t TlsSetValue(CpuContext& c, uint32_t index, uint32_t value) {
  std::vector<uint32_t>& slots = c.runtime->tls_slots;
  if (index >= slots.size()) return 0;
  slots[index] = value;
  return 1;
}

}  // namespace recomp::kernel32
