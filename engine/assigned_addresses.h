#pragma once
// Guest addresses this project gives to engine functions that have none of their own but whose
// address a native stores into guest memory (an exit routine, a callback). One constant a line,
// with its folder, in 16-byte steps; never reused.
#include <cstdint>

namespace recomp::engine {

inline constexpr uint32_t kAssignedBase = 0xD0000000;  // engine: 0xD0000000-0xD0FFFFF0

}  // namespace recomp::engine
