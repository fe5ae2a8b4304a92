#include "runtime/src/host/video/event_pump.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "runtime/src/host/dinput/gamepad.h"
#include "runtime/src/host/dinput/input_tracking.h"
#include "runtime/src/host/hotkeys/hotkeys.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/host/user32/window.h"
#include "runtime/src/host/video/key_tables.h"
#include "runtime/src/host/video/video_state.h"
#include "runtime/src/sys/process_exit.h"

namespace recomp {

// The fields read here, as SDL 3.2 lays them out.
static_assert(sizeof(SDL_Event) == 128);
static_assert(offsetof(SDL_KeyboardEvent, scancode) == 24 && offsetof(SDL_KeyboardEvent, key) == 28 &&
              offsetof(SDL_KeyboardEvent, mod) == 32 && offsetof(SDL_KeyboardEvent, down) == 36 &&
              offsetof(SDL_KeyboardEvent, repeat) == 37);
static_assert(offsetof(SDL_TextInputEvent, text) == 24);
static_assert(offsetof(SDL_MouseMotionEvent, x) == 28 && offsetof(SDL_MouseMotionEvent, y) == 32 &&
              offsetof(SDL_MouseMotionEvent, xrel) == 36 && offsetof(SDL_MouseMotionEvent, yrel) == 40);
static_assert(offsetof(SDL_MouseButtonEvent, button) == 24 && offsetof(SDL_MouseButtonEvent, down) == 25 &&
              offsetof(SDL_MouseButtonEvent, x) == 28 && offsetof(SDL_MouseButtonEvent, y) == 32);
static_assert(offsetof(SDL_MouseWheelEvent, y) == 28);
static_assert(offsetof(SDL_GamepadAxisEvent, axis) == 20 && offsetof(SDL_GamepadAxisEvent, value) == 24);
static_assert(offsetof(SDL_GamepadButtonEvent, button) == 20 && offsetof(SDL_GamepadButtonEvent, down) == 21);
static_assert(offsetof(SDL_GamepadDeviceEvent, which) == 16);

namespace {


void post(RuntimeState& runtime, uint32_t message, uint32_t wparam, uint32_t lparam) {
  track_input_message(runtime, message, wparam);
  queue_message(runtime, message, wparam, lparam);
}

uint32_t cursor_lparam(const RuntimeState& runtime) { return runtime.cursor.x | runtime.cursor.y << 16; }

uint32_t button_bits(const VideoState& video) {
  uint32_t bits = 0;
  if (video.mouse_buttons & (1u << 1)) bits |= 1;     // MK_LBUTTON
  if (video.mouse_buttons & (1u << 3)) bits |= 2;     // MK_RBUTTON
  if (video.mouse_buttons & (1u << 2)) bits |= 0x10;  // MK_MBUTTON
  return bits;
}

void act_on_hotkey(RuntimeState& runtime, size_t which) {
  VideoState* video = runtime.video.get();
  switch (which) {
    case 0:
      if (video) video->stats_shown = !video->stats_shown;
      break;
    case 1:
      if (video && video->window) {
        video->fullscreen = !video->fullscreen;
        video->sdl.SDL_SetWindowFullscreen(video->window, video->fullscreen);
      }
      break;
    default:
      ++runtime.hud_size_presses;
      break;
  }
}

// The first binding equal to `code` decides; auto-repeats of a bound key are swallowed without
// acting again, so holding a hotkey doesn't flap its switch.
bool take_hotkey(RuntimeState& runtime, uint32_t code, bool down, bool repeat) {
  if (code == 0) return false;
  const std::vector<HotkeyCode> codes = hotkey_get();
  for (size_t i = 0; i < codes.size() && i < 3; ++i) {
    if (codes[i] != code) continue;
    if (down && !repeat) act_on_hotkey(runtime, i);
    return true;
  }
  return false;
}

void handle_key(RuntimeState& runtime, VideoState& video, const SDL_KeyboardEvent& k) {
  video.drop_text = false;
  if (take_hotkey(runtime, k.key, k.down, k.repeat)) {
    if (k.down) video.drop_text = true;
    return;
  }
  if (const auto dik = sdl_scancode_to_dik(k.scancode)) set_key_state(runtime, *dik, k.down);
  const auto vk = sdl_keycode_to_virtual_key(k.key);
  const auto scan = sdl_key_to_scan_code(k.scancode);
  if (!vk && !scan) return;
  const uint32_t message = k.down ? WM_KEYDOWN : WM_KEYUP;
  post(runtime, message, vk.value_or(0), (scan.value_or(0) | 1) | (k.down ? 0 : 0xC0000000u));
  // Text input doesn't report these; every other character comes from it.
  if (k.down && (k.key == 8 || k.key == 9 || k.key == 13 || k.key == 27)) post(runtime, WM_CHAR, k.key, 0);
}

// Each Latin-1 code point of the UTF-8 text becomes one WM_CHAR; others and broken bytes are dropped.
void handle_text(RuntimeState& runtime, std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      post(runtime, WM_CHAR, b, 0);
      ++i;
      continue;
    }
    if (b >= 0xC0 && b < 0xE0 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
      const uint32_t code = (b & 0x1Fu) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      if (code >= 0x80) post(runtime, WM_CHAR, code, 0);
      i += 2;
      continue;
    }
    // Beyond Latin-1, or broken: skip the lead byte and its continuation bytes.
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
}

void set_relative_mouse(VideoState& video, bool on) {
  video.relative_mouse = on;
  if (video.window) video.sdl.SDL_SetWindowRelativeMouseMode(video.window, on);
}

void handle_motion(RuntimeState& runtime, VideoState& video, const SDL_MouseMotionEvent& m) {
  if (!video.relative_mouse && !video.unfocused) enable_relative_mouse(video);
  float step[2];
  const float rel[2] = {m.xrel, m.yrel};
  for (int i = 0; i < 2; ++i) {
    video.motion_remainder[i] += rel[i];
    step[i] = std::trunc(video.motion_remainder[i]);
    video.motion_remainder[i] -= step[i];
  }
  const float x = std::clamp(static_cast<float>(runtime.cursor.x) + step[0], 0.0f, 639.0f);
  const float y = std::clamp(static_cast<float>(runtime.cursor.y) + step[1], 0.0f, 479.0f);
  runtime.cursor.x = static_cast<uint32_t>(x);
  runtime.cursor.y = static_cast<uint32_t>(y);
  post(runtime, WM_MOUSEMOVE, 0, cursor_lparam(runtime));
}

void handle_button(RuntimeState& runtime, VideoState& video, const SDL_MouseButtonEvent& b) {
  if (!video.relative_mouse && !video.unfocused && b.down) set_relative_mouse(video, true);
  const uint32_t bit = b.button < 32 ? 1u << b.button : 0;
  if (b.down) video.mouse_buttons |= bit;
  else video.mouse_buttons &= ~bit;
  uint32_t message = 0;
  switch (b.button) {
    case 1: message = b.down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case 2: message = b.down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    case 3: message = b.down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    default: return;
  }
  post(runtime, message, button_bits(video), cursor_lparam(runtime));
}

void handle_wheel(RuntimeState& runtime, VideoState& video, const SDL_MouseWheelEvent& w) {
  const float amount = w.y * 120.0f + video.wheel_remainder;
  const float notches = std::trunc(amount / 120.0f);
  const float delta = notches * 120.0f;
  video.wheel_remainder = amount - delta;
  if (notches == 0) return;
  const auto d = static_cast<int32_t>(delta);
  post(runtime, WM_MOUSEWHEEL, button_bits(video) | static_cast<uint32_t>(d) << 16, cursor_lparam(runtime));
}

}  // namespace

void enable_relative_mouse(VideoState& video) {
  set_relative_mouse(video, true);
  video.motion_remainder[0] = video.motion_remainder[1] = 0;
}

GameBox game_box(int window_width, int window_height) {
  const int w = std::max(window_width, 1), h = std::max(window_height, 1);
  int bw, bh;
  if (static_cast<int64_t>(w) * 480 < static_cast<int64_t>(h) * 640) {
    bw = w;
    bh = static_cast<int>(static_cast<int64_t>(w) * 480 / 640);
  } else {
    bw = static_cast<int>(static_cast<int64_t>(h) * 640 / 480);
    bh = h;
  }
  return {(window_width - bw) / 2, (window_height - bh) / 2, std::max(bw, 1), std::max(bh, 1)};
}

void map_event_to_game_box(SDL_Event& event, int window_width, int window_height) {
  const GameBox box = game_box(window_width, window_height);
  const float fx = 640.0f / static_cast<float>(box.width), fy = 480.0f / static_cast<float>(box.height);
  if (event.type == SDL_EVENT_MOUSE_MOTION) {
    event.motion.x = (event.motion.x - static_cast<float>(box.x)) * fx;
    event.motion.y = (event.motion.y - static_cast<float>(box.y)) * fy;
    event.motion.xrel *= fx;
    event.motion.yrel *= fy;
  } else if (event.type == SDL_EVENT_MOUSE_BUTTON_DOWN || event.type == SDL_EVENT_MOUSE_BUTTON_UP) {
    event.button.x = (event.button.x - static_cast<float>(box.x)) * fx;
    event.button.y = (event.button.y - static_cast<float>(box.y)) * fy;
  }
}

void handle_sdl_event(RuntimeState& runtime, const SDL_Event& event) {
  switch (event.type) {
    case SDL_EVENT_QUIT:
      end_process(0);
    case SDL_EVENT_GAMEPAD_AXIS_MOTION:
      store_pad_axes(runtime, event.gaxis.axis, static_cast<float>(event.gaxis.value) / 32767.0f);
      return;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SDL_EVENT_GAMEPAD_BUTTON_UP:
      if (!take_hotkey(runtime, kHotkeyPadBit + event.gbutton.button, event.gbutton.down, false))
        pad_buttons_to_messages(runtime, event.gbutton.button, event.gbutton.down);
      return;
    case SDL_EVENT_GAMEPAD_ADDED:
      if (runtime.video && runtime.video->window) runtime.video->sdl.SDL_OpenGamepad(event.gdevice.which);
      return;
    case SDL_EVENT_GAMEPAD_REMOVED:
      gamepad_removed(runtime);
      return;
    default:
      break;
  }
  if (!runtime.video) return;
  VideoState& video = *runtime.video;
  switch (event.type) {
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP:
      handle_key(runtime, video, event.key);
      return;
    case SDL_EVENT_TEXT_INPUT:
      if (!video.drop_text && event.text.text) handle_text(runtime, event.text.text);
      video.drop_text = false;
      return;
    case SDL_EVENT_MOUSE_MOTION:
      handle_motion(runtime, video, event.motion);
      return;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP:
      handle_button(runtime, video, event.button);
      return;
    case SDL_EVENT_MOUSE_WHEEL:
      handle_wheel(runtime, video, event.wheel);
      return;
    case SDL_EVENT_WINDOW_FOCUS_LOST:
      video.unfocused = true;
      if (video.relative_mouse) set_relative_mouse(video, false);
      return;
    case SDL_EVENT_WINDOW_FOCUS_GAINED:
      video.unfocused = false;
      return;
    default:
      return;
  }
}

void pump_host_events(RuntimeState& runtime) {
  if (!runtime.video || !runtime.video->window) return;
  VideoState& video = *runtime.video;
  if (!video.text_input_started) {
    auto start = reinterpret_cast<decltype(&SDL_StartTextInput)>(need_sdl(video.lookup, "SDL_StartTextInput"));
    start(video.window);
    video.text_input_started = true;
  }
  SDL_Event event;
  while (video.sdl.SDL_PollEvent(&event)) {
    if (video.mode == kModeProcessor) {
      video.sdl.SDL_ConvertEventToRenderCoordinates(video.renderer, &event);
    } else if (event.type == SDL_EVENT_MOUSE_MOTION || event.type == SDL_EVENT_MOUSE_BUTTON_DOWN ||
               event.type == SDL_EVENT_MOUSE_BUTTON_UP) {
      int w = 0, h = 0;
      video.sdl.SDL_GetWindowSize(video.window, &w, &h);
      map_event_to_game_box(event, w, h);
    }
    handle_sdl_event(runtime, event);
  }
}

}  // namespace recomp
