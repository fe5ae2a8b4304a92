#pragma once
// The game module's globals, one line each, sorted by address, with the type they hold.
#include <cstdint>

namespace recomp::game {

inline constexpr uint32_t kAngleToRadians = 0x11153238;  // double: pi/180 of the angle-to-axes conversions
inline constexpr uint32_t kDirectionTable = 0x1117f820;  // Vec3[162]: unit directions addressed by index
inline constexpr uint32_t kEngineImports = 0x111969d8;  // EngineImportTable copy: 105 words
inline constexpr uint32_t kAngleSines = 0x112ce580;  // float[6]: sin, cos of yaw, pitch, roll of the last conversion

}  // namespace recomp::game
