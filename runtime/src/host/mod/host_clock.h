#pragma once
// The run's one clock: monotonic and wall-clock now, and a sleep that answers how long it really
// slept. Held by RuntimeState so that pacing and waits can be tested with a fake.
#include <chrono>

namespace recomp {

using Instant = std::chrono::steady_clock::time_point;
using Nanos = std::chrono::nanoseconds;

class HostClock {
 public:
  virtual ~HostClock() = default;
  virtual Instant now() = 0;
  virtual std::chrono::system_clock::time_point wall_now() = 0;
  // Sleeps about `length`; answers the time really slept, measured on the monotonic clock.
  virtual Nanos sleep(Nanos length) = 0;
};

// steady_clock, system_clock and nanosleep.
HostClock& system_host_clock();

}  // namespace recomp
