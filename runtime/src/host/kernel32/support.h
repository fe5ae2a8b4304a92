#pragma once
// Small helpers the kernel32 themes share.
#include <cstdint>
#include <string>
#include <string_view>
#include "runtime/src/sys/ascii.h"

namespace recomp::kernel32 {

// Guest text for the terminal: invalid UTF-8 as U+FFFD and control characters other than tab,
// line feed and carriage return as \xNN, so game content can't drive the user's terminal.
std::string terminal_text(std::string_view bytes);

// One line for the run log.
void log_note(std::string_view text);

// "a/b" without a doubled separator; b "" gives a.
std::string join_path(std::string_view a, std::string_view b);

}  // namespace recomp::kernel32
