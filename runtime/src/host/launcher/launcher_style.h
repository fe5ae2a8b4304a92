#pragma once
// The launcher's look: a theme for the decorations and ten colours, from the game's style text.
#include <array>
#include <cstdint>
#include <string_view>

namespace recomp {

enum class LauncherTheme : uint8_t { Plain = 0, Metal = 1, Leather = 2, Kesh = 3 };

// Red, green, blue.
using Rgb = std::array<uint8_t, 3>;

struct LauncherStyle {
  LauncherTheme theme = LauncherTheme::Plain;
  Rgb background = {0x0e, 0x12, 0x10};
  Rgb panel = {0x1a, 0x22, 0x1e};
  Rgb selected = {0x2e, 0x5c, 0x40};
  Rgb border = {0x5a, 0x96, 0x6e};
  Rgb text = {0xe1, 0xe6, 0xdc};
  Rgb value = {0xeb, 0xcd, 0x6e};
  Rgb good = {0x6e, 0xe1, 0x78};
  Rgb bad = {0xf5, 0x69, 0x5a};
  Rgb dim = {0x78, 0x82, 0x7d};
  Rgb warning = {0xf0, 0xc8, 0x46};

  bool operator==(const LauncherStyle&) const = default;
};

// Red in bits 0-7, green in 8-15, blue in 16-23.
constexpr uint32_t packed_colour(Rgb rgb) { return rgb[0] | uint32_t{rgb[1]} << 8 | uint32_t{rgb[2]} << 16; }

// Never fails: malformed entries, unknown keys and bad colours are skipped.
LauncherStyle parse_launcher_style(std::string_view text);

// The look every drawing routine reads: the defaults until the first install, that one after.
const LauncherStyle& launcher_style();
// Keeps the first style installed; later ones are dropped.
void install_launcher_style(const LauncherStyle& style);

}  // namespace recomp
