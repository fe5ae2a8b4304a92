#pragma once
// DirectInput's view of the keyboard follows the window messages the game is sent.
#include <cstdint>

namespace recomp {

struct RuntimeState;

void track_input_message(RuntimeState& runtime, uint32_t message, uint32_t wparam);

}  // namespace recomp
