#include "runtime/src/host/dinput/input_tracking.h"

#include <algorithm>
#include <chrono>

#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/host/user32/window.h"

namespace recomp {
namespace {

constexpr auto kMinimumHold = std::chrono::milliseconds(60);

constexpr uint32_t kRButtonDown = 516, kRButtonUp = 517;

// DIK codes of 'A'..'Z'.
constexpr uint8_t kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                  49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

}  // namespace

std::optional<uint8_t> virtual_key_to_dik(uint32_t vk) {
  switch (vk) {
    case 8: return 14;
    case 9: return 15;
    case 13: return 28;
    case 16: return 42;
    case 17: return 29;
    case 18: return 56;
    case 27: return 1;
    case 32: return 57;
    case 33: return 201;
    case 34: return 209;
    case 35: return 207;
    case 36: return 199;
    case 37: return 203;
    case 38: return 200;
    case 39: return 205;
    case 40: return 208;
    case 45: return 210;
    case 46: return 211;
    case 48: return 11;
    case 122: return 87;
    case 123: return 88;
    default: break;
  }
  if (vk >= 49 && vk <= 57) return static_cast<uint8_t>(vk - 47);
  if (vk >= 65 && vk <= 90) return kLetters[vk - 65];
  if (vk >= 112 && vk <= 121) return static_cast<uint8_t>(vk - 53);
  return std::nullopt;
}

void set_key_state(RuntimeState& runtime, uint32_t entry, bool down) {
  if (entry >= kKeyStateEntries) return;
  KeyState& keys = runtime.dinput.keys;
  const auto now = runtime.clock->now();
  if (down) {
    std::erase_if(keys.pending_releases, [entry](const auto& p) { return p.first == entry; });
    keys.state[entry] = 0x80;
    keys.press_times[entry] = now;
    return;
  }
  const auto pressed = keys.press_times.find(entry);
  if (pressed != keys.press_times.end() && now < pressed->second + kMinimumHold) {
    keys.pending_releases.emplace_back(entry, pressed->second + kMinimumHold);
    keys.state[entry] = 0x80;
    return;
  }
  keys.state[entry] = 0;
}

void expire_key_releases(RuntimeState& runtime, std::chrono::steady_clock::time_point now) {
  KeyState& keys = runtime.dinput.keys;
  std::erase_if(keys.pending_releases, [&](const auto& p) {
    if (p.second > now) return false;
    keys.state[p.first] = 0;
    return true;
  });
}

void track_input_message(RuntimeState& runtime, uint32_t message, uint32_t wparam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (const auto code = virtual_key_to_dik(wparam)) set_key_state(runtime, *code, message == WM_KEYDOWN);
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      set_key_state(runtime, kLeftButtonEntry, message == WM_LBUTTONDOWN);
      return;
    case kRButtonDown:
    case kRButtonUp:
      set_key_state(runtime, kRightButtonEntry, message == kRButtonDown);
      return;
    default:
      return;
  }
}

}  // namespace recomp
