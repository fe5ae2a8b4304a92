#include "runtime/src/host/mod/guest_strings.h"

#include "runtime/src/cpu/guest.h"

namespace recomp {
namespace {

void append_utf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Decodes one UTF-8 character at text[i]; advances i. Invalid sequences give U+FFFD-like
// failure (returned as 0xFFFFFFFF) and skip one byte.
uint32_t next_code(std::string_view text, size_t& i) {
  const uint8_t b0 = static_cast<uint8_t>(text[i]);
  int len;
  uint32_t code;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    code = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    code = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    code = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFFFFFFu;
  }
  if (i + len > text.size()) {
    ++i;
    return 0xFFFFFFFFu;
  }
  for (int k = 1; k < len; ++k) {
    const uint8_t b = static_cast<uint8_t>(text[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFFFFFFu;
    }
    code = code << 6 | (b & 0x3F);
  }
  static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  i += len;
  if (code < kMin[len] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0xFFFFFFFFu;
  return code;
}

}  // namespace

std::string read_guest_string(const CpuContext& c, uint32_t address) {
  std::string out;
  if (address == 0) return out;
  for (uint32_t a = address;; ++a) {
    const uint8_t b = r8(c, a);
    if (b == 0) break;
    append_utf8(out, b);
  }
  return out;
}

std::string read_guest_bytes(const CpuContext& c, uint32_t address) {
  std::string out;
  if (address == 0) return out;
  for (uint32_t a = address;; ++a) {
    const uint8_t b = r8(c, a);
    if (b == 0) break;
    out += static_cast<char>(b);
  }
  return out;
}

std::string read_guest_wide_string(const CpuContext& c, uint32_t address) {
  std::string out;
  if (address == 0) return out;
  for (uint32_t a = address;; a += 2) {
    const uint16_t u = r16(c, a);
    if (u == 0) break;
    if (u >= 0xD800 && u <= 0xDFFF)
      out += '?';
    else
      append_utf8(out, u);
  }
  return out;
}

void write_guest_wide_string(CpuContext& c, uint32_t address, std::string_view text) {
  uint32_t a = address;
  for (size_t i = 0; i < text.size();) {
    const uint32_t code = next_code(text, i);
    w16(c, a, code <= 0xFFFF ? static_cast<uint16_t>(code) : uint16_t{'?'});
    a += 2;
  }
  w16(c, a, 0);
}

void write_guest_string(CpuContext& c, uint32_t address, std::string_view bytes) {
  uint32_t a = address;
  for (char ch : bytes) w8(c, a++, static_cast<uint8_t>(ch));
  w8(c, a, 0);
}

}  // namespace recomp
