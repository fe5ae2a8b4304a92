#pragma once
// The runtime's own hotkeys: the process-wide bindings, their settings lines and their labels.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace recomp {

// 0: unbound; bit 31 clear: an SDL3 keycode; bit 31 set: gamepad button (low 31 bits).
using HotkeyCode = uint32_t;
inline constexpr HotkeyCode kHotkeyPadBit = 0x80000000u;
inline constexpr HotkeyCode kKeyF1 = 0x4000003Au;
inline constexpr HotkeyCode kKeyF8 = 0x40000041u;
inline constexpr HotkeyCode kKeyF10 = 0x40000043u;
inline constexpr HotkeyCode kKeyF11 = 0x40000044u;
inline constexpr HotkeyCode kKeyF12 = 0x40000045u;

// Indexed by SDL3 gamepad button number.
inline constexpr std::array<std::string_view, 21> GamepadButtonNames = {
    "A",  "B",  "X",        "Y",          "Back",       "Guide",       "Start", "LS",       "RS",       "LB",      "RB",
    "D-pad up", "D-pad down", "D-pad left", "D-pad right", "Misc", "Paddle 1", "Paddle 2", "Paddle 3", "Paddle 4",
    "Touchpad"};

struct HotkeyDefinition {
  std::string_view id;
  std::string_view label;
  HotkeyCode default_code;
};

inline constexpr std::array<HotkeyDefinition, 3> HOTKEY_DEFINITIONS = {{
    {"stats", "Frame counter", kKeyF10},
    {"fullscreen", "Fullscreen", kKeyF11},
    {"hud_size", "HUD size", kKeyF8},
}};

// The three bindings in table order (the defaults unless exactly three were stored).
std::vector<HotkeyCode> hotkey_get();
// Stores the list whatever its length.
void hotkey_set(std::vector<HotkeyCode> codes);
// Binds index to code; a hotkey already holding code takes index's old code.
void hotkey_set_exclusive(size_t index, HotkeyCode code);

// Takes a "hotkey.<id>" settings line (key trimmed by the caller, value untrimmed); false for other keys.
bool parse_hotkey_setting(std::string_view key, std::string_view value);
// The text after "=" of a settings line.
std::string hotkey_setting_text(HotkeyCode code);
// The label on the launcher's hotkeys screen; asks SDL3 for key names written as "0x...".
std::string hotkey_display_name(HotkeyCode code);
// One "hotkey.<id>=<text>\n" line per pair, in order.
std::string hotkey_settings_lines(std::span<const HotkeyDefinition> definitions, std::span<const HotkeyCode> codes);

}  // namespace recomp
