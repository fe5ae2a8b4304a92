#pragma once
// Questions start-up asks of the host display before any window exists.
#include <cstdint>
#include <optional>

namespace recomp {

struct DesktopSize {
  int64_t width = 0;
  int64_t height = 0;
};

// The desktop's size in pixels; none when it can't be asked.
std::optional<DesktopSize> desktop_mode();

}  // namespace recomp
