#pragma once
// A HostClock for tests: time moves only when a test advances it or something sleeps.
#include <chrono>
#include <vector>

#include "runtime/src/host/mod/host_clock.h"

namespace recomp::testing {

class FakeClock final : public HostClock {
 public:
  std::chrono::steady_clock::time_point now() override { return now_; }
  std::chrono::system_clock::time_point wall_now() override { return wall_; }
  std::chrono::nanoseconds sleep(std::chrono::nanoseconds duration) override {
    sleeps.push_back(duration);
    now_ += duration + oversleep;
    return duration + oversleep;
  }
  void advance(std::chrono::nanoseconds d) { now_ += d; }

  std::vector<std::chrono::nanoseconds> sleeps;
  std::chrono::nanoseconds oversleep{0};  // added to every sleep, as a busy host would

 private:
  std::chrono::steady_clock::time_point now_{std::chrono::hours(1)};
  std::chrono::system_clock::time_point wall_{std::chrono::hours(24 * 365 * 50)};
};

}  // namespace recomp::testing
