#pragma once
// A clock that moves only when told to, or when asked to sleep.
#include <vector>

#include "runtime/src/host/mod/host_clock.h"

namespace recomp::testing {

class FakeClock final : public HostClock {
 public:
  Instant t{std::chrono::seconds(1000)};
  std::vector<Nanos> sleeps;
  Instant now() override { return t; }
  std::chrono::system_clock::time_point wall_now() override { return {}; }
  Nanos sleep(Nanos length) override {
    sleeps.push_back(length);
    t += length;
    return length;
  }
};

}  // namespace recomp::testing
