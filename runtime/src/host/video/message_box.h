#pragma once
// The one message box of the runtime: errors the user must see.
#include <string_view>

namespace recomp {

// Writes the message and "\n" to standard error, then shows it in a box when a display is there;
// returns when the user closes it.
void show_message_box(std::string_view title, std::string_view message);

}  // namespace recomp
