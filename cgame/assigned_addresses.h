#pragma once
// Guest addresses this project gives to cgame functions that have none of their own but whose
// address a native stores into guest memory (an exit routine, a callback). One constant a line,
// with its folder, in 16-byte steps; never reused.
#include <cstdint>

namespace recomp::cgame {

inline constexpr uint32_t kAssignedBase = 0xD2000000;  // client game: 0xD2000000-0xD2FFFFF0

}  // namespace recomp::cgame
