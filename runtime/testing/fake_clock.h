#pragma once
// A HostClock for tests: time moves only when a test says so, or by what the guest sleeps.
#include <chrono>
#include <vector>

#include "runtime/src/host/mod/host_clock.h"

namespace recomp::testing {

class FakeClock final : public HostClock {
 public:
  std::chrono::steady_clock::time_point now() override { return monotonic; }
  std::chrono::system_clock::time_point wall_now() override { return wall; }
  std::chrono::nanoseconds sleep(std::chrono::nanoseconds length) override {
    sleeps.push_back(length);
    monotonic += length + extra_per_sleep;
    return length + extra_per_sleep;
  }
  std::chrono::steady_clock::time_point monotonic{std::chrono::seconds(1000)};
  std::chrono::system_clock::time_point wall{};
  std::chrono::nanoseconds extra_per_sleep{0};  // what a busy host oversleeps
  std::vector<std::chrono::nanoseconds> sleeps;
};

}  // namespace recomp::testing
