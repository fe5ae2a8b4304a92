#include "src/overrides/override_list.h"

#include "mods/video_modes.h"
#include "runtime/src/cpu/abi.h"
#include "src/overrides/error_recovery.h"
#include "src/overrides/view_input.h"

namespace recomp::overrides {
namespace {

constexpr DispatchEntry kGameOverrides[] = {
    raw_entry(kRunFrame, &run_frame_with_error_recovery),
    raw_entry(kGuestLongjmp, &longjmp_unwind),
    raw_entry(mods::kReadWholeFile, &mods::patch_options_menu),
    raw_entry(mods::kVideoMenuRefresh, &mods::show_custom_mode_label),
    raw_entry(kComputeFieldOfView, &widen_field_of_view),
    raw_entry(kScreenHelper, &screen_helper_override),
    raw_entry(kMouseButtonEvent, &sticky_click),
    raw_entry(kCursorUpdate, &clamp_cursor_to_menu),
};

}  // namespace

std::span<const DispatchEntry> game_overrides() { return kGameOverrides; }

}  // namespace recomp::overrides
