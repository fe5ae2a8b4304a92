#include "runtime/src/host/opengl/gamma_ramp.h"

namespace recomp {

std::vector<uint16_t> identity_gamma_ramp() {
  std::vector<uint16_t> ramp(768);
  for (size_t i = 0; i < 768; ++i) ramp[i] = static_cast<uint16_t>((i % 256) * 257);
  return ramp;
}

std::vector<uint16_t> interleave_gamma_ramp(std::span<const uint16_t> planar) {
  std::vector<uint16_t> rgb(768);
  for (size_t i = 0; i < 256; ++i) {
    rgb[3 * i] = planar[i];
    rgb[3 * i + 1] = planar[256 + i];
    rgb[3 * i + 2] = planar[512 + i];
  }
  return rgb;
}

}  // namespace recomp
