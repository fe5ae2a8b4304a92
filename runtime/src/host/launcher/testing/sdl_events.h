#pragma once
// SDL events the launcher tests feed to its event handling.
#include <SDL3/SDL.h>

#include <cstdint>

namespace recomp::testing {

inline SDL_Event key(SDL_Keycode code) {
  SDL_Event e{};
  e.type = SDL_EVENT_KEY_DOWN;
  e.key.key = code;
  return e;
}

inline SDL_Event pad(uint8_t button) {
  SDL_Event e{};
  e.type = SDL_EVENT_GAMEPAD_BUTTON_DOWN;
  e.gbutton.button = button;
  return e;
}

}  // namespace recomp::testing
