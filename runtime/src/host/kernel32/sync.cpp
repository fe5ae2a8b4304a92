#include "runtime/src/host/kernel32/sync.h"

#include <chrono>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/mod/host_clock.h"
#include "runtime/src/host/mod/runtime_state.h"

namespace recomp::kernel32 {

uint32_t CreateMutexA(CpuContext& c, uint32_t, uint32_t, uint32_t) {
  c.runtime->last_error = 0;
  return HandleCounter(*c.runtime);
}

uint32_t CreateEventA(CpuContext& c, uint32_t, uint32_t, uint32_t, uint32_t) { return HandleCounter(*c.runtime); }

uint32_t InterlockedIncrement(CpuContext& c, uint32_t addend) {
  const uint32_t value = r32(c, addend) + 1;
  w32(c, addend, value);
  return value;
}

uint32_t InterlockedDecrement(CpuContext& c, uint32_t addend) {
  const uint32_t value = r32(c, addend) - 1;
  w32(c, addend, value);
  return value;
}

uint32_t Sleep(CpuContext& c, uint32_t milliseconds) {
  if (milliseconds == 0) return 0;
  sleep_for_guest(*c.runtime, std::chrono::seconds(milliseconds / 1000) +
                                  std::chrono::nanoseconds(uint64_t{milliseconds % 1000} * 1'000'000));
  return 0;
}

}  // namespace recomp::kernel32
