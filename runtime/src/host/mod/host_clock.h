#pragma once
// The clock every served interface reads and sleeps through, held by RuntimeState so that tests
// can hand in a fake one. Stand-in until the kernel32 services bring theirs.
#include <chrono>
#include <cstdint>

namespace recomp {

struct RuntimeState;

class HostClock {
 public:
  virtual ~HostClock() = default;
  virtual std::chrono::steady_clock::time_point now() = 0;
  virtual std::chrono::system_clock::time_point wall_now() = 0;
  // Sleeps about `duration` and answers the time that really passed.
  virtual std::chrono::nanoseconds sleep(std::chrono::nanoseconds duration) = 0;
};

// steady_clock, system_clock and nanosleep.
HostClock& system_host_clock();

// Milliseconds since run_start, truncated to 32 bits.
uint32_t run_milliseconds(const RuntimeState& runtime);

// The run's millisecond clock behind GetTickCount and timeGetTime: both share one last-answer
// and repeat-count pair, and from the 1,000th equal reading on each reading sleeps 0.2 ms (added
// to waiting_time) so that a loop polling either clock doesn't spin. Answers the reading taken
// before any sleep.
uint32_t read_millisecond_clock(RuntimeState& runtime);

}  // namespace recomp
