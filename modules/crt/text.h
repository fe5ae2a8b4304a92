#pragma once
// Character classes and case folding of the guest runtime in the C locale.
#include <cstdint>
#include <string_view>

namespace recomp::crt {

constexpr uint8_t fold_lower(uint8_t b) { return (b >= 'A' && b <= 'Z') ? static_cast<uint8_t>(b + 32) : b; }

// tolower/toupper take an int; only the letters change, every other value comes back as given.
constexpr int32_t to_lower(int32_t v) { return (v >= 'A' && v <= 'Z') ? v + 32 : v; }
constexpr int32_t to_upper(int32_t v) { return (v >= 'a' && v <= 'z') ? v - 32 : v; }

// The runtime's class bits: upper 1, digit 4; 0 outside 0..255.
constexpr int32_t is_upper(int32_t v) { return (v >= 'A' && v <= 'Z') ? 1 : 0; }
constexpr int32_t is_digit(int32_t v) { return (v >= '0' && v <= '9') ? 4 : 0; }

// _strnicmp over at most n bytes of two texts read by at(i) (0 ends a text): the difference of
// the first unequal bytes folded to lower case, compared unsigned.
template <class ByteA, class ByteB>
int32_t compare_folded_bytes(ByteA a, ByteB b, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t x = fold_lower(a(i));
    const uint8_t y = fold_lower(b(i));
    if (x != y) return static_cast<int32_t>(x) - static_cast<int32_t>(y);
    if (x == 0) return 0;
  }
  return 0;
}

inline int32_t compare_folded(std::string_view a, std::string_view b, uint32_t n = UINT32_MAX) {
  auto byte = [](std::string_view s) {
    return [s](uint32_t i) -> uint8_t { return i < s.size() ? static_cast<uint8_t>(s[i]) : 0; };
  };
  return compare_folded_bytes(byte(a), byte(b), n);
}

}  // namespace recomp::crt
