#include "runtime/src/host/video/text_routines.h"

#include "runtime/src/sys/utf8.h"

namespace recomp {

void printable_ascii(std::string_view utf8, std::string& out) {
  // Decoding through the lossy form makes each ill-formed sequence one U+FFFD, so it too is one "?".
  const std::string text = lossy_utf8(utf8);
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    out += (lead >= 32 && lead <= 126) ? static_cast<char>(lead) : '?';
    i += length;
  }
}

void format_hotkey_lines(std::span<const HotkeyCode> bindings, std::string& out) {
  // The launcher's settings writer makes the same lines; one formatter serves both.
  out += hotkey_settings_lines(HOTKEY_DEFINITIONS, bindings);
}

}  // namespace recomp
