#pragma once
// The guest runtime's qsort order: quicksort with a middle pivot and a selection sort for runs
// of 8 or fewer. Every index it hands out stays inside [0, count), whatever the comparator says.
#include <cstdint>
#include <functional>

namespace recomp::crt {

using CompareIndices = std::function<int32_t(uint32_t, uint32_t)>;
using SwapIndices = std::function<void(uint32_t, uint32_t)>;

void sort_indices(uint32_t count, const CompareIndices& compare, const SwapIndices& swap);

}  // namespace recomp::crt
