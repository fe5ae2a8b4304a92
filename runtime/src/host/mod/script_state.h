#pragma once
// The automation script's queue and timing, built with the RuntimeState from RECOMP_SCRIPT and
// RECOMP_OUT. The step runner works on it from PeekMessageA.
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace recomp {

struct RuntimeState;

// An 8-bit RGB picture, rows top to bottom.
struct ScriptPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;
};

// What the script's picture steps read: the current frame of whatever the game shows, and the
// window as the user sees it (none without a window). An empty slot or answer: no picture.
struct ScriptCaptures {
  std::optional<ScriptPicture> (*current_frame)(RuntimeState&) = nullptr;
  std::optional<ScriptPicture> (*window_picture)(RuntimeState&) = nullptr;
};

struct ScriptState {
  std::deque<std::string> steps;  // the front runs first
  std::string out_dir = ".";
  std::chrono::steady_clock::time_point wait_until;
  uint64_t fps_frames = 0;
  std::chrono::steady_clock::time_point fps_time;
  bool active = false;  // the script holds more than white space
};

// script: the value of RECOMP_SCRIPT (null when unset); out_dir: RECOMP_OUT (null: ".").
ScriptState load_script_settings(const char* script, const char* out_dir);

}  // namespace recomp
