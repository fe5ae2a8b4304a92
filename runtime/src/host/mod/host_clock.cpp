#include "runtime/src/host/mod/host_clock.h"

#include <time.h>

#include <cerrno>

#include "runtime/src/host/mod/runtime_state.h"

namespace recomp {
namespace {

class SystemClock final : public HostClock {
 public:
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
  std::chrono::system_clock::time_point wall_now() override { return std::chrono::system_clock::now(); }
  std::chrono::nanoseconds sleep(std::chrono::nanoseconds duration) override {
    const auto start = now();
    if (duration.count() > 0) {
      timespec left{static_cast<time_t>(duration.count() / 1000000000), static_cast<long>(duration.count() % 1000000000)};
      while (nanosleep(&left, &left) != 0 && errno == EINTR) {
      }
    }
    return now() - start;
  }
};

}  // namespace

HostClock& system_host_clock() {
  static SystemClock clock;
  return clock;
}

uint32_t run_milliseconds(const RuntimeState& runtime) {
  const auto elapsed = runtime.clock->now() - runtime.run_start;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

uint32_t read_millisecond_clock(RuntimeState& runtime) {
  const uint32_t value = run_milliseconds(runtime);
  if (value == runtime.clock_last_answer) {
    ++runtime.clock_repeat_count;
    if (runtime.clock_repeat_count >= 1000) {
      const auto slept = runtime.clock->sleep(std::chrono::microseconds(200));
      runtime.waiting_time += std::chrono::duration<double>(slept).count();
    }
  } else {
    runtime.clock_last_answer = value;
    runtime.clock_repeat_count = 0;
  }
  return value;
}

}  // namespace recomp
