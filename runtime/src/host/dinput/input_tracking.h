#pragma once
// DirectInput's view of the keyboard follows the window messages the game is sent.
#include <chrono>
#include <cstdint>
#include <optional>

namespace recomp {

struct RuntimeState;

// WM_KEYDOWN/WM_KEYUP (through the virtual-key table) and the left and right buttons; other
// messages change nothing.
void track_input_message(RuntimeState& runtime, uint32_t message, uint32_t wparam);

// A release less than 60 ms after the press is held back until 60 ms have passed.
void set_key_state(RuntimeState& runtime, uint32_t entry, bool down);

// Applies every held-back release due at or before `now`.
void expire_key_releases(RuntimeState& runtime, std::chrono::steady_clock::time_point now);

// The DIK code of a virtual key; none for keys DirectInput isn't told about.
std::optional<uint8_t> virtual_key_to_dik(uint32_t virtual_key);

}  // namespace recomp
