#pragma once
// The event half of the window's pump: SDL3 events become the game's window messages, DirectInput
// key state, gamepad state and the runtime's hotkeys.
#include <SDL3/SDL.h>

#include <cstdint>

namespace recomp {

struct RuntimeState;
struct VideoState;

// Drains SDL's queue; nothing without a window.
void pump_host_events(RuntimeState& runtime);

// One event, its mouse coordinates already in the game's terms.
void handle_sdl_event(RuntimeState& runtime, const SDL_Event& event);

// Relative mouse mode on, with the motion remainder cleared: the game holds the pointer.
void enable_relative_mouse(VideoState& video);

// The 4:3 box of a W x H window: offset and size of the 640 x 480 picture in window pixels.
struct GameBox {
  int x, y, width, height;
};
GameBox game_box(int window_width, int window_height);
// Moves a motion or button event's coordinates from the window into the 640 x 480 space.
void map_event_to_game_box(SDL_Event& event, int window_width, int window_height);

}  // namespace recomp
