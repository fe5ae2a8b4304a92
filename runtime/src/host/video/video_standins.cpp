// Stand-ins until the host window exists: no desktop to ask, and the message box is its own
// behaviour without SDL3.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "runtime/src/host/video/host_window.h"
#include "runtime/src/host/video/message_box.h"

namespace recomp {

std::optional<DesktopSize> desktop_mode() { return std::nullopt; }

void show_message_box(std::string_view, std::string_view message) {
  std::fflush(stdout);
  const std::string line = std::string(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace recomp
