#pragma once
// The framework's growable, 1-based arrays, written once for every module copy that has them;
// and the heap step every framework allocation shares.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/framework/module.h"

namespace recomp::fw {

// ObjectArray: 12 bytes, embedded or allocated alone. Element i (1-based) lies at
// elements + (i - 1) * element size; an array without storage has all three words 0.
struct ObjectArray {
  static constexpr uint32_t kElements = 0;
  static constexpr uint32_t kCount = 4;     // int32
  static constexpr uint32_t kCapacity = 8;  // int32
  static constexpr uint32_t kSize = 12;
};

// A block of the module's C runtime heap (operator new). The guest code stored a null result and
// wrote through it later; the runtime answers 0 only for sizes no heap can give (an exhausted heap
// already stops), so such a size is a stop here, as is one past 32 bits.
template <class P>
uint32_t new_block(CpuContext& c, uint64_t bytes, const char* what) {
  if (bytes <= 0xFFFFFFFFu) {
    const uint32_t p = crt::api<typename P::Crt>::operator_new(c, static_cast<uint32_t>(bytes));
    if (p != 0) return p;
  }
  stop(std::string(P::kName) + ": the C runtime heap gave no " + std::to_string(bytes) + " bytes for " + what);
}

// Where one module keeps its copy (P::kArray); an address of 0: this copy has no such routine.
struct ArrayProfile {
  uint32_t grow_pointers = 0;  // ObjectArray::GrowPointers

  // Every routine address above, checked against the module's code at compile time.
  constexpr std::array<uint32_t, 1> routines() const { return {grow_pointers}; }
};

template <class P>
struct Array {
  static_assert(all_in_code<typename P::Crt>(P::kArray), "a routine address lies outside the module's code");

  // Plain storage of 4-byte values: capacity * 4 bytes, no count word, nothing constructed.
  static void grow_pointers(CpuContext& c, uint32_t self, int32_t capacity);

  static std::vector<DispatchEntry> entries();
};

template <class P>
inline constexpr DispatchEntry kGrowPointers = this_at<P::kArray.grow_pointers, &Array<P>::grow_pointers, 4>;

}  // namespace recomp::fw
