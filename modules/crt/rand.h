#pragma once
// The guest runtime's rand: a linear congruential step on a 32-bit seed.
#include <cstdint>

namespace recomp::crt {

// Advances seed and returns the draw, 0..32767.
constexpr int32_t rand_step(uint32_t& seed) {
  seed = seed * 214013u + 2531011u;
  return static_cast<int32_t>((seed >> 16) & 0x7FFF);
}

}  // namespace recomp::crt
