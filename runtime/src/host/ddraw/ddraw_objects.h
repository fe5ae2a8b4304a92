#pragma once
// The served ddraw.dll: its two exports and the five COM interfaces.
#include <string_view>

#include "runtime/src/host/mod/import_binding.h"

namespace recomp {

struct RuntimeState;

// The frame services Flip runs; empty slots are skipped.
struct DdrawFrameHooks {
  void (*pace_frame)(RuntimeState& runtime) = nullptr;
  void (*pump_video)(RuntimeState& runtime) = nullptr;
};
DdrawFrameHooks& ddraw_frame_hooks();

GuestApiHandler resolve_ddraw(std::string_view name);

}  // namespace recomp
