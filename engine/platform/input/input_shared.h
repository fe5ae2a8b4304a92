#pragma once
// What the input folder's sources share: setting values, the event queue and library methods.
#include <cstdint>

#include "engine/core/variables/console_variable.h"
#include "engine/services.h"
#include "runtime/src/cpu/abi.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine::input_detail {

inline constexpr int32_t kKeyEvent = 1;
inline constexpr int32_t kMouseEvent = 3;

// The integer and float values of the setting whose record pointer is at variable.
inline int32_t integer_of(const CpuContext& c, uint32_t variable) {
  return static_cast<int32_t>(r32(c, r32(c, variable) + ConsoleVariable::kInteger));
}
inline double value_of(const CpuContext& c, uint32_t variable) {
  return ldf(c, r32(c, variable) + ConsoleVariable::kFloat);
}

inline void queue_event(CpuContext& c, int32_t time, int32_t type, int32_t value, int32_t second) {
  call_c(c, service::kQueueSystemEvent, time, type, value, second, 0, 0);
}

// A standard-convention method of a library object: the object, then the arguments.
template <class... A>
int32_t call_method(CpuContext& c, uint32_t object, uint32_t offset, const A&... args) {
  return call_std<int32_t>(c, r32(c, r32(c, object) + offset), object, args...);
}

}  // namespace recomp::engine::input_detail
