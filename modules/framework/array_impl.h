#pragma once
// Bodies of array.h, included only where a module instantiates them.
#include "modules/framework/array.h"

namespace recomp::fw {

template <class P>
void Array<P>::grow_pointers(CpuContext& c, uint32_t self, int32_t capacity) {
  using Crt = crt::api<typename P::Crt>;
  const uint32_t old = r32(c, self + ObjectArray::kElements);
  if (capacity <= 0) {
    if (old != 0) Crt::operator_delete(c, old);
    w32(c, self + ObjectArray::kElements, 0);
    w32(c, self + ObjectArray::kCount, 0);
    w32(c, self + ObjectArray::kCapacity, 0);
    return;
  }
  const int32_t count = static_cast<int32_t>(r32(c, self + ObjectArray::kCount));
  if (old != 0 && capacity < count) capacity = count;  // never below the count
  w32(c, self + ObjectArray::kCapacity, static_cast<uint32_t>(capacity));
  // 4 * capacity wrapped in the guest code past 2^30 elements.
  const uint32_t block = new_block<P>(c, uint64_t{4} * static_cast<uint32_t>(capacity), "an array");
  w32(c, self + ObjectArray::kElements, block);
  if (old == 0) return;
  if (count > 0) Crt::memcpy(c, block, old, 4 * static_cast<uint32_t>(count));
  Crt::operator_delete(c, old);
}

template <class P>
std::vector<DispatchEntry> Array<P>::entries() {
  std::vector<DispatchEntry> out;
  add_this<P::kArray.grow_pointers, &Array<P>::grow_pointers, 4>(out);
  return out;
}

}  // namespace recomp::fw
