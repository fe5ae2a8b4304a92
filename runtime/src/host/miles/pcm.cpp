#include "runtime/src/host/miles/pcm.h"

namespace recomp {

std::vector<float> pcm8_to_float(std::span<const uint8_t> bytes) {
  std::vector<float> out(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) out[i] = (static_cast<float>(bytes[i]) - 128.0f) / 128.0f;
  return out;
}

}  // namespace recomp
