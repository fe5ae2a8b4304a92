#pragma once
// The message box with the SDL3 loading handed in, for tests.
#include <functional>
#include <optional>
#include <string_view>

#include "runtime/src/host/video/video_state.h"

namespace recomp {

void show_message_box_with(std::string_view title, std::string_view message,
                           const std::function<std::optional<SdlLookup>()>& load);

}  // namespace recomp
