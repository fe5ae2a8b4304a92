#pragma once
// The engine's video menu offers six 4:3 modes. Its menu script is rewritten as it is read so
// that it also offers wide-screen modes and the desktop's own, and a custom size gets a label.
#include <cstdint>
#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/src/cpu/cpu.h"

namespace recomp::mods {

inline constexpr uint32_t kReadWholeFile = 0x430DF0;
inline constexpr uint32_t kVideoMenuRefresh = 0x40AB60;

// The desktop display mode as the host window reports it.
struct DesktopMode {
  bool ok = false;
  int32_t width = 0;
  int32_t height = 0;
};
using DesktopQuery = DesktopMode (*)();
// The query the menu asks; by default the host window's desktop mode.
// Returns the previous one.
DesktopQuery set_desktop_query(DesktopQuery query);

struct VideoMode {
  int64_t width;
  int64_t height;
  auto operator<=>(const VideoMode&) const = default;
};

// The modes added to the menu, sorted, numbered from 20 in this order.
std::vector<VideoMode> menu_modes(const DesktopMode& desktop);

// The menu script with the added lines, or none when either anchor is missing or out of order.
// Works on bytes: every byte outside the inserted lines passes unchanged, whatever the
// script's encoding and line ends.
std::optional<std::string> patch_menu_text(std::string_view text, const DesktopMode& desktop);

// At kReadWholeFile: (name, out address, quiet) -> length.
void patch_options_menu(CpuContext& c);
// At kVideoMenuRefresh.
void show_custom_mode_label(CpuContext& c);

}  // namespace recomp::mods
