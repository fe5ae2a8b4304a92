#include "runtime/src/host/launcher/launcher_style.h"

#include <atomic>
#include <optional>

#include "runtime/src/loader/command_template.h"
#include "runtime/src/loader/folder_check.h"

namespace recomp {
namespace {

std::optional<uint8_t> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

std::optional<Rgb> parse_colour(std::string_view value) {
  if (value.size() != 6) return std::nullopt;
  if (value.front() == '+') value.remove_prefix(1);
  uint32_t number = 0;
  for (char c : value) {
    const std::optional<uint8_t> digit = hex_digit(c);
    if (!digit) return std::nullopt;
    number = number << 4 | *digit;
  }
  return Rgb{static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number)};
}

LauncherTheme parse_theme(std::string_view value) {
  if (equals_ignoring_ascii_case(value, "metal")) return LauncherTheme::Metal;
  if (equals_ignoring_ascii_case(value, "leather")) return LauncherTheme::Leather;
  if (equals_ignoring_ascii_case(value, "kesh")) return LauncherTheme::Kesh;
  return LauncherTheme::Plain;
}

Rgb* colour_field(LauncherStyle& style, std::string_view key) {
  struct Field {
    std::string_view key;
    Rgb LauncherStyle::*member;
  };
  static constexpr Field fields[] = {
      {"background", &LauncherStyle::background}, {"panel", &LauncherStyle::panel},
      {"selected", &LauncherStyle::selected},     {"border", &LauncherStyle::border},
      {"text", &LauncherStyle::text},             {"value", &LauncherStyle::value},
      {"good", &LauncherStyle::good},             {"bad", &LauncherStyle::bad},
      {"dim", &LauncherStyle::dim},               {"warning", &LauncherStyle::warning},
  };
  for (const Field& field : fields) {
    if (field.key == key) return &(style.*field.member);
  }
  return nullptr;
}

// Set once, read from any thread: a reader sees the defaults or the whole installed record.
std::atomic<const LauncherStyle*> LAUNCHER_STYLE{nullptr};

}  // namespace

LauncherStyle parse_launcher_style(std::string_view text) {
  LauncherStyle style;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(';', start);
    const std::string_view entry = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (const size_t equals = entry.find('='); equals != std::string_view::npos) {
      const std::string_view key = trim_unicode_white_space(entry.substr(0, equals));
      std::string_view value = trim_unicode_white_space(entry.substr(equals + 1));
      while (value.starts_with('#')) value.remove_prefix(1);
      if (key == "style") {
        style.theme = parse_theme(value);
      } else if (Rgb* field = colour_field(style, key)) {
        if (std::optional<Rgb> colour = parse_colour(value)) *field = *colour;
      }
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return style;
}

const LauncherStyle& launcher_style() {
  static const LauncherStyle defaults;
  const LauncherStyle* style = LAUNCHER_STYLE.load(std::memory_order_acquire);
  return style ? *style : defaults;
}

void install_launcher_style(const LauncherStyle& style) {
  if (LAUNCHER_STYLE.load(std::memory_order_acquire)) return;
  auto* copy = new LauncherStyle(style);  // lives until the process ends
  const LauncherStyle* expected = nullptr;
  if (!LAUNCHER_STYLE.compare_exchange_strong(expected, copy, std::memory_order_acq_rel)) delete copy;
}

}  // namespace recomp
