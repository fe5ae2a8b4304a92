#include "runtime/src/host/launcher/text_case.h"

#include <cstdint>

namespace recomp {
namespace {

// One code point at pos and its length in bytes; an invalid byte is taken alone as no character.
uint32_t decode(std::string_view s, size_t pos, size_t& length) {
  const auto b = static_cast<uint8_t>(s[pos]);
  length = 1;
  if (b < 0x80) return b;
  const size_t need = (b >= 0xF0 && b < 0xF5) ? 3 : (b >= 0xE0 && b < 0xF0) ? 2 : (b >= 0xC2 && b < 0xE0) ? 1 : 0;
  if (need == 0 || s.size() - pos <= need) return 0xFFFFFFFFu;
  uint32_t cp = b & (0x3Fu >> need);
  for (size_t i = 1; i <= need; ++i) {
    const auto c = static_cast<uint8_t>(s[pos + i]);
    if ((c & 0xC0) != 0x80) return 0xFFFFFFFFu;
    cp = (cp << 6) | (c & 0x3Fu);
  }
  length = need + 1;
  return cp;
}

bool is_unicode_space(uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Latin-1 letters: U+00C0-U+00DE upper (but U+00D7), U+00E0-U+00FE lower (but U+00F7); U+00FF has
// its upper case outside Latin-1 and U+00DF none of one character: both stay.
std::string map_case(std::string_view s, bool upper) {
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) {
    size_t length = 1;
    const uint32_t cp = decode(s, pos, length);
    uint32_t mapped = cp;
    if (upper) {
      if ((cp >= 'a' && cp <= 'z') || (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7)) mapped = cp - 0x20;
    } else {
      if ((cp >= 'A' && cp <= 'Z') || (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7)) mapped = cp + 0x20;
    }
    if (mapped != cp) {
      append_utf8(out, mapped);
    } else {
      out.append(s.substr(pos, length));
    }
    pos += length;
  }
  return out;
}

}  // namespace

std::string text_lower(std::string_view utf8) { return map_case(utf8, false); }
std::string text_upper(std::string_view utf8) { return map_case(utf8, true); }

std::string_view trim_unicode_space(std::string_view s) {
  // Leading.
  size_t start = 0;
  while (start < s.size()) {
    size_t length = 1;
    if (!is_unicode_space(decode(s, start, length))) break;
    start += length;
  }
  s.remove_prefix(start);
  // Trailing: find the last non-space character by walking forward.
  size_t end = 0, pos = 0;
  while (pos < s.size()) {
    size_t length = 1;
    const uint32_t cp = decode(s, pos, length);
    pos += length;
    if (!is_unicode_space(cp)) end = pos;
  }
  return s.substr(0, end);
}

}  // namespace recomp
