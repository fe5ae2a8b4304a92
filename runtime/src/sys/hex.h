#pragma once
// Lower-case hexadecimal for digests and stored byte values.
#include <cstdint>
#include <span>
#include <string>

namespace recomp {

// Two zero-padded lower-case digits per byte.
inline void append_lower_hex(std::span<const uint8_t> bytes, std::string& out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out.reserve(out.size() + 2 * bytes.size());
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
}

}  // namespace recomp
