#pragma once
// View and mouse overrides for wide screens and modern mice: a Hor+ field of view, an engine
// word held at 0 until that view exists, a short click kept down on one widget class, and the
// cursor kept inside the centred 640 x 480 menu area.
#include <cstdint>
#include <variant>

#include "runtime/src/cpu/cpu.h"

namespace recomp::overrides {

inline constexpr uint32_t kComputeFieldOfView = 0x1202B4B0;
inline constexpr uint32_t kScreenHelper = 0x424150;
inline constexpr uint32_t kMouseButtonEvent = 0x457490;
inline constexpr uint32_t kCursorUpdate = 0x41E100;

// Set once the widened view is computed; cleared whenever no level runs.
extern thread_local uint8_t widened_view_flag;

struct ClickIdle {};
struct ClickPressed {
  uint64_t time_ns;  // of the monotonic clock
  int32_t x, y;
};
struct ClickSticky {
  bool press_seen;
};
using ClickState = std::variant<ClickIdle, ClickPressed, ClickSticky>;
extern thread_local ClickState click_state;

void widen_field_of_view(CpuContext& c);
void screen_helper_override(CpuContext& c);
void sticky_click(CpuContext& c);
void clamp_cursor_to_menu(CpuContext& c);

}  // namespace recomp::overrides
