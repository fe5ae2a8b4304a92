#pragma once
// SDL3 keys in the Windows terms the game reads: virtual keys, DIK codes and lParam scan bits.
#include <SDL3/SDL.h>

#include <cstdint>
#include <optional>

namespace recomp {

// The Windows virtual key of an SDL keycode; none for the keypad, GUI and punctuation keys.
std::optional<uint32_t> sdl_keycode_to_virtual_key(SDL_Keycode key);
// The DIK code of an SDL scancode.
std::optional<uint8_t> sdl_scancode_to_dik(SDL_Scancode scancode);
// A key message's scan-code field in place: scan code in bits 16..23, extended flag in bit 24.
std::optional<uint32_t> sdl_key_to_scan_code(SDL_Scancode scancode);

}  // namespace recomp
