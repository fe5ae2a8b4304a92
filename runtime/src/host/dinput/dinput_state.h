#pragma once
// DirectInput's own view of the keyboard and mouse, kept from the window messages the game is sent.
#include <array>
#include <chrono>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace recomp {

// Entries 0..255 are DIK codes, 256 and 257 the left and right mouse buttons.
constexpr uint32_t kKeyStateEntries = 260;
constexpr uint32_t kLeftButtonEntry = 256;
constexpr uint32_t kRightButtonEntry = 257;

struct KeyState {
  std::array<uint8_t, kKeyStateEntries> state{};  // 0x80 held, 0 free
  std::unordered_map<uint32_t, std::chrono::steady_clock::time_point> press_times;
  // (entry, instant the release takes effect), in the order they were made.
  std::vector<std::pair<uint32_t, std::chrono::steady_clock::time_point>> pending_releases;
};

// The one host gamepad: a mouse in menus, joystick 0 in play.
struct GamepadState {
  float axes[4] = {0, 0, 0, 0};  // left x, left y, right x, right y; -1..1
  bool triggers[2] = {false, false};
  uint32_t buttons = 0;       // bit n: SDL gamepad button n held
  bool mouse_button = false;  // the south button holds the left mouse button
  std::chrono::steady_clock::time_point last_motion{};
  float motion_remainder[2] = {0, 0};
};

enum class InputDeviceKind : uint8_t { keyboard, mouse };

struct DirectInputState {
  KeyState keys;
  uint32_t direct_input_vtable = 0;  // 0 until the first DirectInputCreateA
  uint32_t device_vtable = 0;
  std::unordered_map<uint32_t, InputDeviceKind> devices;  // guest object -> kind
  bool mouse_seen = false;
  uint32_t mouse_last_x = 0;
  uint32_t mouse_last_y = 0;
};

}  // namespace recomp
