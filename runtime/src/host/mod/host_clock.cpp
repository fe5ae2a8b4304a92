#include "runtime/src/host/mod/host_clock.h"

#include <cerrno>
#include <ctime>

namespace recomp {
namespace {

class SystemClock final : public HostClock {
 public:
  Instant now() override { return std::chrono::steady_clock::now(); }
  std::chrono::system_clock::time_point wall_now() override { return std::chrono::system_clock::now(); }
  Nanos sleep(Nanos length) override {
    const Instant start = now();
    if (length > Nanos::zero()) {
      timespec ask{static_cast<time_t>(length.count() / 1'000'000'000), static_cast<long>(length.count() % 1'000'000'000)};
      timespec rest{};
      while (nanosleep(&ask, &rest) != 0 && errno == EINTR) ask = rest;
    }
    return now() - start;
  }
};

}  // namespace

HostClock& system_host_clock() {
  static SystemClock clock;
  return clock;
}

}  // namespace recomp
