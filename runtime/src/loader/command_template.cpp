#include "runtime/src/loader/command_template.h"

#include <cstdint>

#include "runtime/src/loader/folder_check.h"

namespace recomp {
namespace {

// The code point at text[i] and its length in bytes; a byte that doesn't start a well-formed
// sequence stands for itself, which is never white space.
std::pair<char32_t, size_t> decode_at(std::string_view text, size_t i) {
  const uint8_t b = static_cast<uint8_t>(text[i]);
  size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || i + length > text.size()) return {0xFFFD, 1};
  char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t k = 1; k < length; ++k) {
    const uint8_t next = static_cast<uint8_t>(text[i + k]);
    if ((next >> 6) != 0x2) return {0xFFFD, 1};
    c = (c << 6) | (next & 0x3F);
  }
  return {c, length};
}

template <class Choice>
bool names_a_choice(std::string_view word, std::span<const Choice> choices) {
  for (const Choice& choice : choices) {
    if (equals_ignoring_ascii_case(word, choice.command)) return true;
  }
  return false;
}

}  // namespace

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x9 && c <= 0xD) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_unicode_white_space(std::string_view text) {
  size_t first = 0;
  while (first < text.size()) {
    const auto [c, length] = decode_at(text, first);
    if (!is_unicode_white_space(c)) break;
    first += length;
  }
  size_t end = first, last_kept = first;
  while (end < text.size()) {
    const auto [c, length] = decode_at(text, end);
    end += length;
    if (!is_unicode_white_space(c)) last_kept = end;
  }
  return text.substr(first, last_kept - first);
}

std::vector<std::string_view> split_command_template(std::string_view text, std::span<const RendererChoice> renderers,
                                                     std::span<const LanguageChoice> languages) {
  std::vector<std::string_view> words;
  size_t i = 0, start = 0;
  bool in_word = false;
  auto finish = [&](size_t end) {
    const std::string_view word = text.substr(start, end - start);
    if (!names_a_choice(word, renderers) && !names_a_choice(word, languages)) words.push_back(word);
  };
  while (i < text.size()) {
    const auto [c, length] = decode_at(text, i);
    if (is_unicode_white_space(c)) {
      if (in_word) finish(i);
      in_word = false;
    } else if (!in_word) {
      in_word = true;
      start = i;
    }
    i += length;
  }
  if (in_word) finish(text.size());
  return words;
}

}  // namespace recomp
