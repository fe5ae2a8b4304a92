#pragma once
// The display gamma ramp as the game's gdi32 calls hand it over: planar, 256 red, 256 green and
// 256 blue 16-bit values.
#include <cstdint>
#include <span>
#include <vector>

namespace recomp {

// Value i of each colour is i x 257.
std::vector<uint16_t> identity_gamma_ramp();

// (red i, green i, blue i) for i = 0..255, as a 256 x 1 RGB texture takes them. At least 768 values.
std::vector<uint16_t> interleave_gamma_ramp(std::span<const uint16_t> planar);

}  // namespace recomp
