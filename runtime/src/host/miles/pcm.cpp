#include "runtime/src/host/miles/pcm.h"

namespace recomp {

std::vector<float> pcm8_to_float(std::span<const uint8_t> bytes) {
  std::vector<float> out(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) out[i] = (static_cast<float>(bytes[i]) - 128.0f) / 128.0f;
  return out;
}

std::vector<float> pcm16_to_float(std::span<const uint8_t> bytes) {
  std::vector<float> out(bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    const auto v = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
    out[i] = static_cast<float>(v) * (1.0f / 32768.0f);
  }
  return out;
}

}  // namespace recomp
