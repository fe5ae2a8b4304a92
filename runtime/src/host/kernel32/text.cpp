#include "runtime/src/host/kernel32/text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/kernel32/guest_text.h"
#include "runtime/src/sys/guest_memory.h"

namespace recomp::kernel32 {
namespace {

constexpr uint32_t kWholeText = 0xFFFFFFFFu;  // a count of -1: the text and its terminating 0
constexpr uint32_t kIgnoreCase = 0x1, kLowerCase = 0x100, kUpperCase = 0x200;

// The number of 16-bit units before the first 0 unit, never past the top of guest memory.
uint32_t wide_length(const CpuContext& c, uint32_t address) {
  uint64_t at = address;
  while (at + 2 <= kGuestSpace && r16(c, static_cast<uint32_t>(at)) != 0) at += 2;
  return static_cast<uint32_t>((at - address) / 2);
}

// A count of -1: the text and its 0, but never past the top of guest memory.
uint32_t whole_narrow(const CpuContext& c, uint32_t address) {
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{guest_text_length(c, address)} + 1, kGuestSpace - address));
}
uint32_t whole_wide(const CpuContext& c, uint32_t address) {
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{wide_length(c, address)} + 1, (kGuestSpace - address) / 2));
}

// Units with room in guest memory from address on.
uint32_t units_to_top(uint32_t address, uint32_t unit) {
  return static_cast<uint32_t>((kGuestSpace - address) / unit);
}

// The bytes a count names: with -1 the text before its 0, without the 0.
std::vector<uint8_t> narrow_text(CpuContext& c, uint32_t address, uint32_t count) {
  const uint32_t n = count == kWholeText ? guest_text_length(c, address) : count;
  const uint8_t* bytes = guest_span(c, address, n);
  return std::vector<uint8_t>(bytes, bytes + n);
}

std::vector<uint16_t> wide_units(CpuContext& c, uint32_t address, uint32_t count) {
  const uint32_t n = count == kWholeText ? wide_length(c, address) : count;
  std::vector<uint16_t> units(n);
  std::memcpy(units.data(), guest_span(c, address, uint64_t{n} * 2), uint64_t{n} * 2);
  // A whole text is read as the guest-string reader reads it: surrogate units become "?".
  if (count == kWholeText)
    for (uint16_t& u : units)
      if (u >= 0xD800 && u <= 0xDFFF) u = '?';
  return units;
}

template <class T>
uint32_t three_way(const std::vector<T>& a, const std::vector<T>& b) {
  const auto order = std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
  return order < 0 ? 1u : order == 0 ? 2u : 3u;
}

uint8_t map_case(uint8_t ch, uint32_t flags) {
  if (flags & kUpperCase) return ch >= 'a' && ch <= 'z' ? static_cast<uint8_t>(ch - 32) : ch;
  if (flags & kLowerCase) return ch >= 'A' && ch <= 'Z' ? static_cast<uint8_t>(ch + 32) : ch;
  return ch;
}

}  // namespace

uint8_t latin1_lower(uint8_t ch) {
  if ((ch >= 'A' && ch <= 'Z') || (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7)) return static_cast<uint8_t>(ch + 0x20);
  return ch;
}

uint16_t character_type(uint8_t ch) {
  if (ch >= 'A' && ch <= 'F') return 0x381;
  if (ch >= 'G' && ch <= 'Z') return 0x301;
  if (ch >= 'a' && ch <= 'f') return 0x382;
  if (ch >= 'g' && ch <= 'z') return 0x302;
  if (ch >= '0' && ch <= '9') return 0x284;
  if (ch == ' ') return 0x248;
  if (ch >= 9 && ch <= 13) return 0x228;
  if (ch < 32 || ch == 127) return 0x220;
  if (ch < 128) return 0x210;
  return 0x200;
}

int32_t mul_div(int32_t number, int32_t numerator, int32_t denominator) {
  if (denominator == 0) return -1;
  const int64_t value = (int64_t{number} * numerator + denominator / 2) / denominator;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

uint32_t lstrlenA(CpuContext& c, uint32_t text) { return guest_text_length(c, text); }

uint32_t lstrcpyA(CpuContext& c, uint32_t to, uint32_t from) {
  const uint32_t n = guest_text_length(c, from);
  uint8_t* out = guest_span(c, to, uint64_t{n} + 1);
  std::memmove(out, guest_span(c, from, n), n);
  out[n] = 0;
  return to;
}

uint32_t lstrcatA(CpuContext& c, uint32_t to, uint32_t from) {
  const uint32_t start = guest_text_length(c, to);
  const uint32_t n = guest_text_length(c, from);
  uint8_t* out = guest_span(c, to, uint64_t{start} + n + 1);
  std::memmove(out + start, guest_span(c, from, n), n);
  out[start + n] = 0;
  return to;
}

uint32_t CompareStringA(CpuContext& c, uint32_t, uint32_t flags, uint32_t a, uint32_t a_count, uint32_t b,
                        uint32_t b_count) {
  std::vector<uint8_t> first = narrow_text(c, a, a_count);
  std::vector<uint8_t> second = narrow_text(c, b, b_count);
  if (flags & kIgnoreCase) {
    for (uint8_t& ch : first) ch = latin1_lower(ch);
    for (uint8_t& ch : second) ch = latin1_lower(ch);
  }
  return three_way(first, second);
}

uint32_t CompareStringW(CpuContext& c, uint32_t, uint32_t, uint32_t a, uint32_t a_count, uint32_t b,
                        uint32_t b_count) {
  return three_way(wide_units(c, a, a_count), wide_units(c, b, b_count));
}

uint32_t LCMapStringA(CpuContext& c, uint32_t, uint32_t flags, uint32_t source, uint32_t source_count,
                      uint32_t target, uint32_t target_count) {
  const uint32_t n = source_count == kWholeText ? whole_narrow(c, source) : source_count;
  if (target_count == 0 || n == 0) return n;
  const uint32_t m = std::min(n, target_count);
  std::vector<uint8_t> bytes(m);
  std::memcpy(bytes.data(), guest_span(c, source, m), m);
  for (uint8_t& ch : bytes) ch = map_case(ch, flags);
  std::memcpy(guest_span(c, target, m), bytes.data(), m);
  return n;
}

uint32_t LCMapStringW(CpuContext& c, uint32_t, uint32_t flags, uint32_t source, uint32_t source_count,
                      uint32_t target, uint32_t target_count) {
  const uint32_t n = source_count == kWholeText ? whole_wide(c, source) : source_count;
  if (target_count == 0 || n == 0) return n;
  const uint32_t m = std::min(n, target_count);
  std::vector<uint16_t> units(m);
  std::memcpy(units.data(), guest_span(c, source, uint64_t{m} * 2), uint64_t{m} * 2);
  if (flags & (kLowerCase | kUpperCase))
    for (uint16_t& u : units) u = map_case(static_cast<uint8_t>(u), flags);
  std::memcpy(guest_span(c, target, uint64_t{m} * 2), units.data(), uint64_t{m} * 2);
  return n;
}

uint32_t GetStringTypeA(CpuContext& c, uint32_t, uint32_t, uint32_t source, uint32_t count, uint32_t types) {
  uint32_t n = count == kWholeText ? whole_narrow(c, source) : count;
  n = std::min({n, units_to_top(source, 1), units_to_top(types, 2)});
  const uint8_t* in = guest_span(c, source, n);
  uint8_t* out = guest_span(c, types, uint64_t{n} * 2);
  for (uint32_t i = 0; i < n; ++i) {
    const uint16_t word = character_type(in[i]);
    std::memcpy(out + 2 * uint64_t{i}, &word, 2);
  }
  return 1;
}

uint32_t GetStringTypeW(CpuContext& c, uint32_t, uint32_t source, uint32_t count, uint32_t types) {
  uint32_t n = count == kWholeText ? whole_wide(c, source) : count;
  n = std::min({n, units_to_top(source, 2), units_to_top(types, 2)});
  const uint8_t* in = guest_span(c, source, uint64_t{n} * 2);
  uint8_t* out = guest_span(c, types, uint64_t{n} * 2);
  for (uint32_t i = 0; i < n; ++i) {
    const uint16_t word = character_type(in[2 * uint64_t{i}]);  // the unit's low byte
    std::memcpy(out + 2 * uint64_t{i}, &word, 2);
  }
  return 1;
}

uint32_t MultiByteToWideChar(CpuContext& c, uint32_t, uint32_t, uint32_t source, uint32_t count, uint32_t target,
                             uint32_t target_count) {
  const uint32_t n = count == kWholeText ? whole_narrow(c, source) : count;
  if (target_count == 0) return n;
  const uint32_t m = std::min(n, target_count);
  std::vector<uint16_t> units(m);
  const uint8_t* in = guest_span(c, source, m);
  for (uint32_t i = 0; i < m; ++i) units[i] = in[i];
  std::memcpy(guest_span(c, target, uint64_t{m} * 2), units.data(), uint64_t{m} * 2);
  return n;
}

uint32_t WideCharToMultiByte(CpuContext& c, uint32_t, uint32_t, uint32_t source, uint32_t count, uint32_t target,
                             uint32_t target_count, uint32_t, uint32_t) {
  if (count == 0) return 0;
  const uint32_t n = count == kWholeText ? whole_wide(c, source) : count;
  if (target_count == 0) return n;
  const uint32_t m = std::min(n, target_count);
  std::vector<uint8_t> bytes(m);
  const uint8_t* in = guest_span(c, source, uint64_t{m} * 2);
  for (uint32_t i = 0; i < m; ++i) bytes[i] = in[2 * uint64_t{i}];  // the low byte of each unit
  std::memcpy(guest_span(c, target, m), bytes.data(), m);
  return n;
}

uint32_t GetCPInfo(CpuContext& c, uint32_t, uint32_t info) {
  uint8_t* record = guest_span(c, info, 18);
  std::memset(record, 0, 18);
  record[0] = 1;  // MaxCharSize
  record[4] = '?';
  return 1;
}

uint32_t MulDiv(CpuContext&, uint32_t number, uint32_t numerator, uint32_t denominator) {
  return static_cast<uint32_t>(
      mul_div(static_cast<int32_t>(number), static_cast<int32_t>(numerator), static_cast<int32_t>(denominator)));
}

}  // namespace recomp::kernel32
