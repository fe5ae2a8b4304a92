#pragma once
// The clock and sleeper behind every guest reading of time and every host sleep made for the
// guest (kernel32, winmm, the message wait, frame pacing). Production reads the host; tests
// inject a fake so that time only moves when they say.
#include <chrono>
#include <cstdint>
#include <memory>

namespace recomp {

struct RuntimeState;

using Instant = std::chrono::steady_clock::time_point;
using Nanos = std::chrono::nanoseconds;

class HostClock {
 public:
  virtual ~HostClock() = default;
  // Monotonic now, in the domain of RuntimeState::run_start.
  virtual std::chrono::steady_clock::time_point now() = 0;
  // Wall-clock now (UTC).
  virtual std::chrono::system_clock::time_point wall_now() = 0;
  // Sleeps about `length`; answers the time really slept, measured on the monotonic clock.
  virtual std::chrono::nanoseconds sleep(std::chrono::nanoseconds length) = 0;
};

// clock_gettime and nanosleep.
std::shared_ptr<HostClock> system_host_clock();

// Sleeps for the guest and adds the measured length to RuntimeState::waiting_time.
void sleep_for_guest(RuntimeState& runtime, std::chrono::nanoseconds length);

// Milliseconds since RuntimeState::run_start, wrapping at 2^32 (about 49.7 days).
uint32_t milliseconds_since_start(RuntimeState& runtime);

// The clock pair that GetTickCount and timeGetTime share: a reading equal to the last one
// raises the repeat count, and from the 1,000th repeat on each such reading sleeps 0.2 ms for
// the guest, so a loop that polls the clock for a change doesn't spin. Answers `value`.
uint32_t count_clock_reading(RuntimeState& runtime, uint32_t value);

}  // namespace recomp
