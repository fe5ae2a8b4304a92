#include "modules/crt/sort.h"

#include <utility>
#include <vector>

namespace recomp::crt {
namespace {

constexpr uint32_t kShortRun = 8;

// Selection sort of [lo, hi]: the largest goes to the end, then the run shrinks.
void short_sort(uint32_t lo, uint32_t hi, const CompareIndices& compare, const SwapIndices& swap) {
  while (hi > lo) {
    uint32_t max = lo;
    for (uint32_t p = lo + 1; p <= hi; ++p)
      if (compare(p, max) > 0) max = p;
    if (max != hi) swap(max, hi);
    --hi;
  }
}

}  // namespace

void sort_indices(uint32_t count, const CompareIndices& compare, const SwapIndices& swap) {
  if (count < 2) return;
  std::vector<std::pair<uint32_t, uint32_t>> pending{{0, count - 1}};
  while (!pending.empty()) {
    auto [lo, hi] = pending.back();
    pending.pop_back();
    while (hi > lo) {
      const uint32_t size = hi - lo + 1;
      if (size <= kShortRun) {
        short_sort(lo, hi, compare, swap);
        break;
      }
      const uint32_t mid = lo + size / 2;
      swap(mid, lo);
      // loguy runs up to hi + 1 and higuy down to lo: neither compares outside [lo, hi].
      uint32_t loguy = lo;
      uint32_t higuy = hi + 1;
      for (;;) {
        do ++loguy;
        while (loguy <= hi && compare(loguy, lo) <= 0);
        do --higuy;
        while (higuy > lo && compare(higuy, lo) >= 0);
        if (higuy < loguy) break;
        swap(loguy, higuy);
      }
      if (higuy != lo) swap(lo, higuy);
      // [lo, higuy - 1] and [loguy, hi] remain; the larger waits, the smaller goes on.
      const uint64_t left = higuy > lo ? higuy - lo : 0;
      const uint64_t right = loguy <= hi ? hi - loguy + 1 : 0;
      if (left >= right) {
        if (left > 1) pending.push_back({lo, higuy - 1});
        if (right <= 1) break;
        lo = loguy;
      } else {
        if (right > 1) pending.push_back({loguy, hi});
        if (left <= 1) break;
        hi = higuy - 1;
      }
    }
  }
}

}  // namespace recomp::crt
