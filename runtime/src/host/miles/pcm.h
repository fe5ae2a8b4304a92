#pragma once
// PCM bytes to float samples.
#include <cstdint>
#include <span>
#include <vector>

// pcm16_to_float lives with the shared conversions.
#include "runtime/src/host/video/conversions.h"

namespace recomp {

// Each unsigned byte b becomes (b - 128) / 128.
std::vector<float> pcm8_to_float(std::span<const uint8_t> bytes);


}  // namespace recomp
