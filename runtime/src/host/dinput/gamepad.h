#pragma once
// The one host gamepad: a mouse on menu pages (sticks move the cursor, south clicks, east and
// start send Escape) and joystick 0 in play (winmm's joyGetPosEx), plus the binding file the
// game's command line executes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/src/host/timers/winmm.h"

namespace recomp {

struct CpuContext;
struct GamepadState;
struct RuntimeState;

// Axes 0..3 store the value; 4 and 5 are the triggers, held from 0.5 and kept down to 0.3.
void store_pad_axes(RuntimeState& runtime, uint32_t axis, float value);

// One SDL gamepad button press or release: the mask, and Escape or the left mouse button
// where the page calls for it.
void pad_buttons_to_messages(RuntimeState& runtime, uint32_t button, bool pressed);

// Moves the cursor by the sticks for the time since the last call (at most 0.1 s).
void pad_mouse_motion(RuntimeState& runtime);

// The gamepad went away: everything cleared, a left button it held released.
void gamepad_removed(RuntimeState& runtime);

// What joyGetPosEx reports (x, y, buttons, point of view), before the count of buttons.
struct JoystickReading {
  uint32_t x = 0x8000;
  uint32_t y = 0x8000;
  uint32_t buttons = 0;
  uint32_t point_of_view = 0xFFFF;
};
// walk_variable: the game's console variable that lets a light push walk; original_left_stick:
// the launcher's "left_stick" option chose "Original".
JoystickReading joystick_reading(const GamepadState& pad, bool menu_page, bool walk_variable, bool original_left_stick);

// winmm's joyGetNumDevs, joyGetDevCapsA and joyGetPosEx.
JoystickHandlers joystick_handlers();

// The binding file's text, and its writing into the data folder (or beside the program).
std::string pad_cfg_text();
std::optional<std::filesystem::path> write_pad_cfg();
// The first call writes; every later call answers the same outcome, a failure included.
std::optional<std::filesystem::path> write_pad_cfg_once();
// Forgets the kept outcome, so that a test can write again.
void forget_pad_cfg_outcome();
// The written file's host path when the guest path names the binding file; else none.
std::optional<std::string> pad_cfg_for_guest_path(std::string_view remainder);

// Installs the pad's pump step, the joystick handlers and the binding-file redirect.
void connect_gamepad(RuntimeState& runtime);

}  // namespace recomp
