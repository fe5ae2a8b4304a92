#pragma once
// The main window's message queue and the hooks through which the window model reaches the
// units that own the frame's host work and the host window. Members of RuntimeState.
#include <cstdint>
#include <deque>

namespace recomp {

struct CpuContext;
struct RuntimeState;

struct QueuedMessage {
  uint32_t message = 0;
  uint32_t wparam = 0;
  uint32_t lparam = 0;
};

// Every queued message belongs to the main window, so no handle is kept.
struct MessageQueue {
  std::deque<QueuedMessage> entries;
  bool flood_noted = false;  // the one log line for a queue that nobody drains
};

using PumpStep = void (*)(CpuContext&);

// The steps every message fetch runs before it looks at the queue, in this order. Each owning
// unit sets its slot when it starts; an empty slot is skipped.
struct PumpSlots {
  PumpStep script_step = nullptr;  // one automation-script step
  PumpStep video_pump = nullptr;   // host events and pending pictures
  PumpStep pad_motion = nullptr;   // the gamepad moves the cursor
  PumpStep audio_mix = nullptr;    // mixes into the host audio stream
};

// Host services that the window model, SetCursorPos and DrawDibDraw call, owned by the video
// and DirectDraw units. Empty slots: no host window, no picture.
struct HostHooks {
  // Whether the host window record exists.
  bool (*video_present)(const RuntimeState&) = nullptr;
  // Opens the host window with the game's title and icon; it may stay absent.
  void (*open_video)(CpuContext&) = nullptr;
  void (*set_game_resolution)(CpuContext&, uint32_t width, uint32_t height) = nullptr;
  // The mouse buttons held and the relative-mouse switch of the host window.
  uint32_t (*held_mouse_buttons)(const RuntimeState&) = nullptr;
  bool (*relative_mouse)(const RuntimeState&) = nullptr;
  // Switches relative mouse mode on (and clears the motion remainder).
  void (*enable_relative_mouse)(CpuContext&) = nullptr;
  // Takes a DIB picture (header address, bits address); true when it took it.
  bool (*convert_dib)(CpuContext&, uint32_t header, uint32_t bits) = nullptr;
};

}  // namespace recomp
