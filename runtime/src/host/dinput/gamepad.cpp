#include "runtime/src/host/dinput/gamepad.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "runtime/src/host/dinput/input_tracking.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/host/user32/window.h"
#include "runtime/src/host/video/key_tables.h"

namespace recomp {
namespace {

constexpr uint32_t kEscape = 27;

constexpr uint32_t kSouth = 0, kEast = 1, kStart = 6;
constexpr uint32_t kPadUp = 11, kPadDown = 12, kPadLeft = 13, kPadRight = 14;

constexpr float kDeadZone = 0.18f;
constexpr float kWalkLimit = 0.85f;
constexpr float kMaxStep = 0.1f;  // seconds: a long frame doesn't fling the cursor

// The menu-page flag the OpenGL viewport rewrite keeps (page_2d_flag): the previous frame
// showed a menu page.
bool menu_page(const RuntimeState& runtime) { return runtime.opengl.page_previous; }

uint32_t cursor_lparam(const RuntimeState& runtime) { return runtime.cursor.x | runtime.cursor.y << 16; }

void post(RuntimeState& runtime, uint32_t message, uint32_t wparam, uint32_t lparam) {
  track_input_message(runtime, message, wparam);
  queue_message(runtime, message, wparam, lparam);
}

float response(float v, float speed, float dt) {
  const float t = std::clamp((std::fabs(v) - kDeadZone) / 0.82f, 0.0f, 1.0f);
  const float sign = v < 0 ? -1.0f : (v > 0 ? 1.0f : 0.0f);
  return sign * t * t * speed * dt;
}

// Whole pixels out of the remainder; a remainder that went not-a-number starts again from 0
// rather than blocking the pad mouse for the rest of the run.
int64_t take_step(float& remainder, float delta) {
  const float r = remainder + delta;
  if (std::isnan(r)) {
    remainder = 0;
    return 0;
  }
  const float t = std::trunc(r);
  int64_t step;
  if (t >= 2147483647.0f) step = std::numeric_limits<int32_t>::max();
  else if (t <= -2147483648.0f) step = std::numeric_limits<int32_t>::min();
  else step = static_cast<int64_t>(t);
  remainder = r - static_cast<float>(step);
  if (!std::isfinite(remainder)) remainder = 0;
  return step;
}

uint32_t stick_value(float v) {
  if (!(std::fabs(v) >= kDeadZone)) return 0x8000;
  const double scaled = std::clamp(static_cast<double>(v), -1.0, 1.0) * 32767.0 + 32768.0;
  return static_cast<uint32_t>(std::round(scaled));  // halves away from zero
}

}  // namespace

void store_pad_axes(RuntimeState& runtime, uint32_t axis, float value) {
  GamepadState& pad = runtime.gamepad;
  if (axis < 4) {
    pad.axes[axis] = value;
  } else if (axis < 6) {
    bool& held = pad.triggers[axis - 4];
    held = held ? value >= 0.3f : value >= 0.5f;
  }
}

void pad_buttons_to_messages(RuntimeState& runtime, uint32_t button, bool pressed) {
  if (button >= 32) return;
  GamepadState& pad = runtime.gamepad;
  if (pressed) pad.buttons |= 1u << button;
  else pad.buttons &= ~(1u << button);
  const bool menu = menu_page(runtime);
  if (button == kStart || (button == kEast && menu)) {
    const uint32_t scan = sdl_key_to_scan_code(SDL_SCANCODE_ESCAPE).value_or(0);
    post(runtime, pressed ? WM_KEYDOWN : WM_KEYUP, kEscape, scan | 1 | (pressed ? 0 : 0xC0000000u));
    return;
  }
  // A click begun on a menu page always ends, even when the page closed meanwhile.
  if (button == kSouth && ((pressed && menu) || (!pressed && pad.mouse_button))) {
    pad.mouse_button = pressed;
    post(runtime, pressed ? WM_LBUTTONDOWN : WM_LBUTTONUP, pressed ? 1 : 0, cursor_lparam(runtime));
  }
}

void pad_mouse_motion(RuntimeState& runtime) {
  GamepadState& pad = runtime.gamepad;
  const auto now = runtime.clock->now();
  const float dt = std::min(std::chrono::duration<float>(now - pad.last_motion).count(), kMaxStep);
  pad.last_motion = now;
  float dx, dy;
  if (menu_page(runtime)) {
    dx = response(pad.axes[0], 420, dt) + response(pad.axes[2], 420, dt);
    dy = response(pad.axes[1], 420, dt) + response(pad.axes[3], 420, dt);
  } else {
    dx = response(pad.axes[2], 1400, dt);
    dy = response(pad.axes[3], 800, dt);
  }
  const int64_t sx = take_step(pad.motion_remainder[0], dx);
  const int64_t sy = take_step(pad.motion_remainder[1], dy);
  if (sx == 0 && sy == 0) return;
  runtime.cursor.x = static_cast<uint32_t>(std::clamp<int64_t>(runtime.cursor.x + sx, 0, 639));
  runtime.cursor.y = static_cast<uint32_t>(std::clamp<int64_t>(runtime.cursor.y + sy, 0, 479));
  post(runtime, WM_MOUSEMOVE, pad.mouse_button ? 1 : 0, cursor_lparam(runtime));
}

void gamepad_removed(RuntimeState& runtime) {
  const bool held = runtime.gamepad.mouse_button;
  runtime.gamepad = GamepadState{};
  runtime.gamepad.last_motion = runtime.clock->now();
  if (!held) return;
  set_key_state(runtime, kLeftButtonEntry, false);
  queue_message(runtime, WM_LBUTTONUP, 0, cursor_lparam(runtime));
}

JoystickReading joystick_reading(const GamepadState& pad, bool menu_page, bool walk_variable,
                                 bool original_left_stick) {
  JoystickReading r;
  if (!menu_page) {
    r.x = stick_value(pad.axes[0]);
    r.y = stick_value(pad.axes[1]);
    const float push = std::max(std::fabs(pad.axes[0]), std::fabs(pad.axes[1]));
    const bool walk = walk_variable && push >= kDeadZone && push < kWalkLimit;
    // Start and the d-pad are left out: start is Escape, the d-pad the point of view.
    r.buttons = (pad.buttons & 0x7BFu) | uint32_t{pad.triggers[0]} << 11 | uint32_t{pad.triggers[1]} << 12 |
                uint32_t{walk} << 13;
    if (pad.buttons & 1u << kPadUp) r.point_of_view = 0;
    else if (pad.buttons & 1u << kPadDown) r.point_of_view = 18000;
    else if (pad.buttons & 1u << kPadRight) r.point_of_view = 9000;
    else if (pad.buttons & 1u << kPadLeft) r.point_of_view = 27000;
  }
  if (original_left_stick) r.buttons &= ~(1u << 13);
  return r;
}

}  // namespace recomp
