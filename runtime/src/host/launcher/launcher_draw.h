#pragma once
// The pieces every launcher screen is made of, in the style's theme: backdrop, title bar,
// plates, row boxes, and the progress window the installs redraw.
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/src/host/launcher/launcher_sdl.h"
#include "runtime/src/loader/game_description.h"

namespace recomp {

// Each channel moved by n, saturating at 0 and 255.
uint32_t shade(uint32_t colour, int n);
// The Kesh sky at t from 0 to 1.
uint32_t sky_colour(double t);

void fill_rect(const LauncherSdl& sdl, float x, float y, float w, float h, uint32_t colour);
void outline_rect(const LauncherSdl& sdl, float x, float y, float w, float h, uint32_t colour);

void draw_launcher_backdrop(const LauncherSdl& sdl);
void draw_title_bar(const LauncherSdl& sdl, std::string_view title, std::string_view version);
void draw_metal_plate(const LauncherSdl& sdl, float x, float y, float w, float h, uint32_t colour);
void draw_row_box(const LauncherSdl& sdl, float x, float y, float w, float h, bool selected);
// The title as the title bar shows it.
std::string upper_ascii(std::string_view text);

struct ProgressWindow {
  const LauncherSdl* sdl = nullptr;
  const GameDescription* description = nullptr;
  std::string label;
  uint64_t last_percent = UINT64_MAX;
  SDL_Event event{};
};

// Redraws only when the whole percentage changes; drains pending events first.
void draw_progress_window(ProgressWindow& window, uint64_t done, uint64_t total);

}  // namespace recomp
