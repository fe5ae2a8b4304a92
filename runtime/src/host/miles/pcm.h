#pragma once
// PCM bytes to float samples.
#include <cstdint>
#include <span>
#include <vector>

namespace recomp {

// Each unsigned byte b becomes (b - 128) / 128.
std::vector<float> pcm8_to_float(std::span<const uint8_t> bytes);

// Each little-endian signed 16-bit pair v becomes v / 32,768; a last odd byte is ignored.
// Moves to the shared picture and sample conversions once they land.
std::vector<float> pcm16_to_float(std::span<const uint8_t> bytes);

}  // namespace recomp
