#include "runtime/src/host/kernel32/support.h"
#include "runtime/src/sys/run_log.h"

#include <cstdio>

#include "runtime/src/sys/utf8.h"

namespace recomp::kernel32 {

std::string terminal_text(std::string_view bytes) {
  const std::string text = lossy_utf8(bytes);
  std::string out;
  out.reserve(text.size());
  auto escape = [&](uint8_t b) {
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", b);
    out += escaped;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<uint8_t>(text[i + 1]) : 0;
    if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F) {
      escape(b);
    } else if (b == 0xC2 && next >= 0x80 && next <= 0x9F) {
      // U+0080..U+009F: the C1 controls, which some terminals obey as well.
      escape(b);
      escape(next);
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void log_note(std::string_view text) { log_line(terminal_text(text)); }

std::string join_path(std::string_view a, std::string_view b) {
  if (b.empty()) return std::string(a);
  std::string out(a);
  if (!out.empty() && out.back() != '/') out += '/';
  out += b;
  return out;
}

}  // namespace recomp::kernel32
