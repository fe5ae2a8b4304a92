#pragma once
// Guest addresses this project gives to game functions that have none of their own but whose
// address a native stores into guest memory (an exit routine, a callback). One constant a line,
// with its folder, in 16-byte steps; never reused.
#include <cstdint>

namespace recomp::game {

inline constexpr uint32_t kAssignedBase = 0xD1000000;  // game: 0xD1000000-0xD1FFFFF0

}  // namespace recomp::game
