#pragma once
// The per-run host state of the served interfaces, reached through CpuContext::runtime.
#include <chrono>
#include <cstdint>

#include "runtime/src/host/mod/guest_heap.h"

namespace recomp {

inline uint64_t steady_clock_ns() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

struct RuntimeState {
  GuestHeap heap;
  // The monotonic clock of the click timing, in nanoseconds; tests set exact times.
  uint64_t (*monotonic_ns)() = &steady_clock_ns;
};

}  // namespace recomp
