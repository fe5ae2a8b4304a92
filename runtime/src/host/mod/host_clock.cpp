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
  std::chrono::nanoseconds sleep(std::chrono::nanoseconds length) override {
    const auto before = now();
    if (length.count() > 0) {
      timespec want{static_cast<time_t>(length.count() / 1'000'000'000),
                    static_cast<long>(length.count() % 1'000'000'000)};
      timespec left{};
      while (nanosleep(&want, &left) != 0 && errno == EINTR) want = left;
    }
    return now() - before;
  }
};

constexpr uint32_t kRepeatsBeforeRelief = 1000;
constexpr std::chrono::nanoseconds kRelief{200'000};

}  // namespace

std::shared_ptr<HostClock> system_host_clock() {
  static const std::shared_ptr<HostClock> clock = std::make_shared<SystemClock>();
  return clock;
}

void sleep_for_guest(RuntimeState& runtime, std::chrono::nanoseconds length) {
  const std::chrono::nanoseconds slept = runtime.clock->sleep(length);
  runtime.waiting_time += std::chrono::duration<double>(slept).count();
}

uint32_t milliseconds_since_start(RuntimeState& runtime) {
  const auto elapsed = runtime.clock->now() - runtime.run_start;
  const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  if (ns <= 0) return 0;
  const uint64_t seconds = static_cast<uint64_t>(ns) / 1'000'000'000;
  const uint64_t sub = static_cast<uint64_t>(ns) % 1'000'000'000;
  return static_cast<uint32_t>(seconds * 1000 + sub / 1'000'000);
}

uint32_t count_clock_reading(RuntimeState& runtime, uint32_t value) {
  if (value == runtime.clock_last_answer) {
    if (runtime.clock_repeat_count != UINT32_MAX) ++runtime.clock_repeat_count;
    if (runtime.clock_repeat_count >= kRepeatsBeforeRelief) sleep_for_guest(runtime, kRelief);
  } else {
    runtime.clock_last_answer = value;
    runtime.clock_repeat_count = 0;
  }
  return value;
}

}  // namespace recomp
