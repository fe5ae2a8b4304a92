#include "src/overrides/view_input.h"

#include <algorithm>
#include <cmath>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "src/overrides/runtime_links.h"

namespace recomp::overrides {

thread_local uint8_t widened_view_flag = 0;
thread_local ClickState click_state = ClickIdle{};

namespace {

// Engine and client-game variables.
constexpr uint32_t kVideoWidth = 0xB12868;
constexpr uint32_t kVideoHeight = 0xB1286C;
constexpr uint32_t kFovX = 0x121F4958;  // 32-bit float degrees
constexpr uint32_t kFovY = 0x121F495C;
constexpr uint32_t kClientState = 0xB06160;
constexpr uint32_t kClientActive = 8;  // a level runs
constexpr uint32_t kHeldWord = 0x4DF7B8;
constexpr uint32_t kCursorX = 0xB18360;
constexpr uint32_t kCursorY = 0xB18364;
constexpr uint32_t kDesktopWidget = 0x9B0E50;
constexpr uint32_t kWidgetUnderPointer = 0x9B0FD8;
constexpr uint32_t kStickyWidgetClass = 0x4D67AC;
constexpr uint32_t kPressUntracked = 0x7291D0;
constexpr uint32_t kMenuCursor = 0xC9F2D8;

constexpr double kRadians = 0.017453292519943295;
constexpr double kDegrees = 57.29577951308232;
constexpr double kFourThirds = 1.3333333333333333;
constexpr double kCaps[] = {90, 95, 100, 105};

constexpr uint64_t kClickNs = 400'000'000;
constexpr int64_t kClickSlop = 5;

bool pointer_on_sticky_widget(const CpuContext& c) {
  const uint32_t widget = r32(c, kWidgetUnderPointer);
  return widget != 0 && widget != kDesktopWidget && r32(c, widget) == kStickyWidgetClass;
}

}  // namespace

void widen_field_of_view(CpuContext& c) {
  call_replaced(c, kComputeFieldOfView);
  widened_view_flag = 1;

  const uint32_t w = r32(c, kVideoWidth), h = r32(c, kVideoHeight);
  double factor = 1.0;
  if (w != 0 && h != 0) factor = std::max(static_cast<double>(w) / static_cast<double>(h) / kFourThirds, 1.0);

  const uint64_t index = option_value(c, "hor_plus").value_or(2);
  if (index <= 3) {
    const double f = std::tan(ldf(c, kFovX) * kRadians / 2);
    const double g = std::tan(kCaps[index] * kRadians / 2);
    // The widened horizontal angle never exceeds the cap.
    if (f > 0) factor = std::max(std::min(g / f, factor), 1.0);
  }
  if (factor > 1) {
    for (uint32_t angle : {kFovX, kFovY})
      stf(c, angle, 2 * std::atan(std::tan(ldf(c, angle) * kRadians / 2) * factor) * kDegrees);
  }
}

void screen_helper_override(CpuContext& c) {
  const uint32_t state = r32(c, kClientState);
  if (state != kClientActive) widened_view_flag = 0;
  const uint32_t held = r32(c, kHeldWord);
  if (held != 0 && state == kClientActive && widened_view_flag == 0) {
    w32(c, kHeldWord, 0);
    call_replaced(c, kScreenHelper);
    if (r32(c, kHeldWord) == 0) w32(c, kHeldWord, held);
    return;
  }
  call_replaced(c, kScreenHelper);
}

void sticky_click(CpuContext& c) {
  const uint32_t word_address = c.esp + 4;
  const bool down = (r32(c, word_address) & 1) != 0;
  auto hold_down = [&] { w32(c, word_address, r32(c, word_address) | 1); };

  if (std::holds_alternative<ClickIdle>(click_state)) {
    if (down && (r32(c, kPressUntracked) & 1) == 0) {
      click_state = ClickPressed{c.runtime->monotonic_ns(), static_cast<int32_t>(r32(c, kCursorX)),
                                 static_cast<int32_t>(r32(c, kCursorY))};
    }
  } else if (const auto* pressed = std::get_if<ClickPressed>(&click_state)) {
    if (!down) {
      const uint64_t elapsed = c.runtime->monotonic_ns() - pressed->time_ns;
      const int64_t dx = int64_t{static_cast<int32_t>(r32(c, kCursorX))} - pressed->x;
      const int64_t dy = int64_t{static_cast<int32_t>(r32(c, kCursorY))} - pressed->y;
      if (elapsed < kClickNs && std::abs(dx) <= kClickSlop && std::abs(dy) <= kClickSlop &&
          pointer_on_sticky_widget(c)) {
        hold_down();
        click_state = ClickSticky{false};
      } else {
        click_state = ClickIdle{};
      }
    }
  } else if (const auto* sticky = std::get_if<ClickSticky>(&click_state)) {
    if (!pointer_on_sticky_widget(c)) {
      click_state = ClickIdle{};
    } else if (down) {
      click_state = ClickSticky{true};
    } else if (!sticky->press_seen) {
      hold_down();
    } else {
      click_state = ClickIdle{};  // the release of the next click passes
    }
  }
  call_replaced(c, kMouseButtonEvent);
}

void clamp_cursor_to_menu(CpuContext& c) {
  call_replaced(c, kCursorUpdate);
  if (r32(c, kMenuCursor) == 0) return;
  // The engine never stores negative sizes; treat one as 0 rather than invert the bounds.
  const int64_t w = std::max<int64_t>(static_cast<int32_t>(r32(c, kVideoWidth)), 0);
  const int64_t h = std::max<int64_t>(static_cast<int32_t>(r32(c, kVideoHeight)), 0);
  const int64_t left = std::max<int64_t>((w - 640) / 2, 0);
  const int64_t top = std::max<int64_t>((h - 480) / 2, 0);
  const int64_t right = left + std::min<int64_t>(w, 640);
  const int64_t bottom = top + std::min<int64_t>(h, 480);
  const int64_t x = static_cast<int32_t>(r32(c, kCursorX));
  const int64_t y = static_cast<int32_t>(r32(c, kCursorY));
  w32(c, kCursorX, static_cast<uint32_t>(std::clamp(x, left, right)));
  w32(c, kCursorY, static_cast<uint32_t>(std::clamp(y, top, bottom)));
}

}  // namespace recomp::overrides
