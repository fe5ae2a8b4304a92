#pragma once
// A recording stand-in for SDL3: every look-up and drawing call is kept for the tests to read.
#include <SDL3/SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/src/host/launcher/launcher_sdl.h"

namespace recomp::testing {

struct DrawCall {
  enum class Op { Fill, Outline, Text, Present, Scale } op;
  uint32_t colour = 0;  // packed, at the time of the call
  SDL_FRect rect{};     // Text: x, y
  std::string text;
  float scale = 1;
};

struct FakeSdl {
  std::vector<std::string> lookups;
  std::vector<DrawCall> calls;
  std::vector<std::string> missing;  // names the look-up doesn't find
  SDL_Rect usable{0, 0, 1920, 1080};
  bool usable_ok = true;
  int window_w = 0, window_h = 0;
  std::string title;
  int polls_left = 0;
  int icons_set = 0;
  int windows_destroyed = 0;
};

// The one fake in use; reset for every test.
FakeSdl& fake_sdl();
void reset_fake_sdl();
// A look-up over the fake's functions.
SdlLookup fake_lookup();
// A table over the fake's functions.
LauncherSdl fake_table();

// Only the calls of one kind.
std::vector<DrawCall> calls_of(DrawCall::Op op);

}  // namespace recomp::testing
