#include "runtime/src/host/launcher/launcher_draw.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "runtime/src/host/launcher/launcher_style.h"

namespace recomp {
namespace {

uint32_t col(Rgb rgb) { return packed_colour(rgb); }

void set_colour(const LauncherSdl& sdl, uint32_t c) {
  sdl.SDL_SetRenderDrawColor(sdl.renderer, static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                             static_cast<uint8_t>(c >> 16), 255);
}

// Horizontal or vertical only: one rectangle from the smaller corner.
void line(const LauncherSdl& sdl, float x1, float y1, float x2, float y2, uint32_t c) {
  fill_rect(sdl, std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1, c);
}

struct Stop {
  double position;
  int r, g, b;
};
constexpr std::array<Stop, 7> kSky = {{{0.00, 176, 36, 16},
                                       {0.22, 222, 86, 26},
                                       {0.45, 238, 170, 52},
                                       {0.62, 244, 214, 140},
                                       {0.76, 232, 228, 206},
                                       {0.88, 96, 172, 176},
                                       {1.00, 24, 96, 118}}};

int channel(int a, int b, double f) {
  return std::clamp(static_cast<int>(std::round(a + (b - a) * f)), 0, 255);
}

uint32_t pack(int r, int g, int b) {
  return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
}

void stud(const LauncherSdl& sdl, float x, float y, uint32_t shadow, uint32_t head) {
  fill_rect(sdl, x + 1, y + 1, 2, 2, shadow);
  fill_rect(sdl, x, y, 2, 2, head);
}

void leather_backdrop(const LauncherSdl& sdl, const LauncherStyle& st) {
  const uint32_t bg = col(st.background);
  uint32_t s = 0x12345678u;
  for (int stroke = 0; stroke < 1500; ++stroke) {
    int x = static_cast<int>(((s * 1664525u + 1013904223u) >> 8) % 320);
    int y = static_cast<int>(((s * 0x17385CA9u + 0x47502932u) >> 8) % 240);
    const int step = ((s * 0xAF490A95u + 0xD1CCF6E9u) >> 8 & 1) ? 1 : -1;
    const int drift = static_cast<int>(((s * 0x0979E791u + 0xAAF95334u) >> 8) % 3) - 1;
    s = s * 0xAA9D885Du + 0x6252E503u;
    const int dots = static_cast<int>((s >> 8) % 7) + 3;
    for (int d = 0; d < dots; ++d) {
      fill_rect(sdl, static_cast<float>(x), static_cast<float>(y), 1, 1, shade(bg, -14));
      fill_rect(sdl, static_cast<float>(x), static_cast<float>(y + 1), 1, 1, shade(bg, 11));
      s = s * 1664525u + 1013904223u;
      x += step;
      if ((s >> 8) % 3 == 0) y += drift;
    }
  }
  const uint32_t e = shade(col(st.border), -75);
  fill_rect(sdl, 0, 0, 320, 6, e);
  fill_rect(sdl, 0, 234, 320, 6, e);
  fill_rect(sdl, 0, 0, 6, 240, e);
  fill_rect(sdl, 314, 0, 6, 240, e);
  fill_rect(sdl, 0, 0, 320, 1, shade(e, 50));
  fill_rect(sdl, 0, 0, 1, 240, shade(e, 35));
  fill_rect(sdl, 6, 234, 309, 1, shade(e, 35));
  fill_rect(sdl, 314, 6, 1, 229, shade(e, 35));
  fill_rect(sdl, 0, 239, 320, 1, shade(e, -40));
  fill_rect(sdl, 319, 0, 1, 240, shade(e, -40));
  fill_rect(sdl, 5, 5, 310, 1, shade(e, -45));
  fill_rect(sdl, 5, 5, 1, 230, shade(e, -45));
  constexpr std::array<std::array<float, 2>, 7> kStuds = {
      {{2, 2}, {316, 2}, {2, 236}, {316, 236}, {159, 236}, {2, 120}, {316, 120}}};
  for (const auto& p : kStuds) stud(sdl, p[0], p[1], shade(e, -50), shade(e, 70));
}

void kesh_backdrop(const LauncherSdl& sdl, const LauncherStyle& st) {
  for (int r = 0; r < 240; ++r) fill_rect(sdl, 0, static_cast<float>(r), 320, 1, sky_colour(r / 239.0));
  uint32_t s = 0x0FA62C0Du;
  for (int streak = 0; streak < 220; ++streak) {
    const uint32_t x = ((s * 1664525u + 1013904223u) >> 8) % 320;
    const uint32_t y = ((s * 0x17385CA9u + 0x47502932u) >> 8) % 240;
    const uint32_t u = s * 0x0979E791u + 0xAAF95334u;
    const uint32_t width = ((u >> 8) % 26) + 6;
    const int j = static_cast<int>(((s * 0xAF490A95u + 0xD1CCF6E9u) >> 8) % 31) - 15;
    fill_rect(sdl, static_cast<float>(x), static_cast<float>(y), static_cast<float>(width), 1,
              shade(sky_colour(y / 240.0), j));
    s = u;
  }
  const uint32_t bg = col(st.background);
  fill_rect(sdl, 4, 27, 312, 213, bg);
  const uint32_t e = shade(col(st.border), -70);
  fill_rect(sdl, 4, 27, 312, 3, e);
  fill_rect(sdl, 4, 237, 312, 3, e);
  fill_rect(sdl, 4, 27, 3, 213, e);
  fill_rect(sdl, 313, 27, 3, 213, e);
  fill_rect(sdl, 4, 27, 312, 1, shade(e, 60));
  fill_rect(sdl, 4, 27, 1, 213, shade(e, 45));
  fill_rect(sdl, 4, 239, 312, 1, shade(e, -45));
  fill_rect(sdl, 315, 27, 1, 213, shade(e, -45));
  const uint32_t rivet = shade(col(st.border), 30);
  for (const auto& p : std::array<std::array<float, 2>, 4>{{{5, 28}, {313, 28}, {5, 237}, {313, 237}}})
    fill_rect(sdl, p[0], p[1], 2, 2, rivet);
}

}  // namespace

uint32_t shade(uint32_t colour, int n) {
  const auto ch = [&](int shift) { return std::clamp(static_cast<int>(colour >> shift & 0xFF) + n, 0, 255); };
  return pack(ch(0), ch(8), ch(16));
}

uint32_t sky_colour(double t) {
  size_t k = 6;
  for (size_t i = 1; i <= 5; ++i) {
    if (kSky[i].position >= t) {
      k = i;
      break;
    }
  }
  const Stop& a = kSky[k - 1];
  const Stop& b = kSky[k];
  const double f = std::clamp((t - a.position) / std::max(b.position - a.position, 0.001), 0.0, 1.0);
  return pack(channel(a.r, b.r, f), channel(a.g, b.g, f), channel(a.b, b.b, f));
}

void fill_rect(const LauncherSdl& sdl, float x, float y, float w, float h, uint32_t colour) {
  set_colour(sdl, colour);
  const SDL_FRect rect{x, y, w, h};
  sdl.SDL_RenderFillRect(sdl.renderer, &rect);
}

void outline_rect(const LauncherSdl& sdl, float x, float y, float w, float h, uint32_t colour) {
  set_colour(sdl, colour);
  const SDL_FRect rect{x, y, w, h};
  sdl.SDL_RenderRect(sdl.renderer, &rect);
}

std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

void draw_launcher_backdrop(const LauncherSdl& sdl) {
  const LauncherStyle& st = launcher_style();
  const uint32_t bg = col(st.background);
  fill_rect(sdl, 0, 0, 320, 240, bg);
  switch (st.theme) {
    case LauncherTheme::Plain:
      break;
    case LauncherTheme::Metal:
      for (float at : {0.0f, 80.0f, 160.0f}) {
        fill_rect(sdl, 0, at, 321, 1, shade(bg, -12));
        fill_rect(sdl, 0, at + 1, 321, 1, shade(bg, 14));
      }
      for (float at : {0.0f, 80.0f, 160.0f, 240.0f}) {
        fill_rect(sdl, at, 0, 1, 241, shade(bg, -12));
        fill_rect(sdl, at + 1, 0, 1, 241, shade(bg, 14));
      }
      break;
    case LauncherTheme::Leather:
      leather_backdrop(sdl, st);
      break;
    case LauncherTheme::Kesh:
      kesh_backdrop(sdl, st);
      break;
  }
}

void draw_title_bar(const LauncherSdl& sdl, std::string_view title, std::string_view version) {
  const LauncherStyle& st = launcher_style();
  const std::string version_line = " - KESH - " + std::string(version);
  const size_t n = title.size(), m = version.size();
  const float scale = (n + m + 10) * 8 <= 312 ? 1.0f : 0.75f;
  const float width = static_cast<float>(n + 10 + m) * 8 * scale;
  const float left = (320 - width) / 2;
  const uint32_t border = col(st.border), panel = col(st.panel);
  switch (st.theme) {
    case LauncherTheme::Plain:
      break;
    case LauncherTheme::Metal: {
      draw_metal_plate(sdl, 0, 4, 320, 22, panel);
      fill_rect(sdl, 0, 25, 321, 1, border);
      const float g = std::min(std::max(left - 6, 0.0f), 30.0f);
      for (float u = 2; u < g + 2; u += 8)
        for (int i = 0; i <= 17; ++i)
          if (u + i / 2 < g + 2) fill_rect(sdl, u + i / 2, static_cast<float>(23 - i), 3, 1, border);
      for (float u = 318 - g; u < 318; u += 8)
        for (int i = 0; i <= 17; ++i)
          if (u + i / 2 < 318) fill_rect(sdl, u + i / 2, static_cast<float>(23 - i), 3, 1, border);
      break;
    }
    case LauncherTheme::Leather: {
      const float x0 = std::max(left - 10, 8.0f), w0 = std::min(width + 20, 304.0f);
      draw_metal_plate(sdl, x0, 8, w0, 20, shade(panel, -6));
      outline_rect(sdl, x0 - 1, 7, w0 + 2, 22, shade(border, -20));
      break;
    }
    case LauncherTheme::Kesh: {
      const uint32_t e = shade(border, -70), bg = col(st.background);
      for (int b = 0; b <= 24; ++b) {
        const float d = static_cast<float>(std::max(22 - b, 0)), y = static_cast<float>(b + 5);
        fill_rect(sdl, d + 4, y, 312 - 2 * d, 1, bg);
        fill_rect(sdl, d + 4, y, 3, 1, e);
        fill_rect(sdl, 313 - d, y, 3, 1, e);
        fill_rect(sdl, d + 4, y, 1, 1, shade(e, 45));
        fill_rect(sdl, 315 - d, y, 1, 1, shade(e, -45));
      }
      fill_rect(sdl, 26, 5, 268, 3, e);
      fill_rect(sdl, 26, 5, 268, 1, shade(e, 60));
      fill_rect(sdl, 27, 6, 2, 2, shade(border, 30));
      fill_rect(sdl, 291, 6, 2, 2, shade(border, 30));
      break;
    }
  }
  const uint32_t value = col(st.value), dim = col(st.dim);
  if (scale == 1.0f) {
    draw_launcher_text(sdl, title, value, left, 12);
    draw_launcher_text(sdl, version_line, dim, left + 8.0f * static_cast<float>(n), 12);
  } else {
    sdl.SDL_SetRenderScale(sdl.renderer, 0.75f, 0.75f);
    draw_launcher_text(sdl, title, value, left / 0.75f, 13 / 0.75f);
    sdl.SDL_SetRenderScale(sdl.renderer, 1, 1);
    sdl.SDL_SetRenderScale(sdl.renderer, 0.75f, 0.75f);
    draw_launcher_text(sdl, version_line, dim, (left + 8.0f * static_cast<float>(n) * 0.75f) / 0.75f, 13 / 0.75f);
    sdl.SDL_SetRenderScale(sdl.renderer, 1, 1);
  }
}

void draw_metal_plate(const LauncherSdl& sdl, float x, float y, float w, float h, uint32_t c) {
  const float right = x + w, bottom = y + h;
  fill_rect(sdl, x, y, w, h, c);
  line(sdl, x, y, right - 1, y, shade(c, 45));
  line(sdl, x, y, x, bottom - 1, shade(c, 30));
  line(sdl, x, bottom - 1, right - 1, bottom - 1, shade(c, -35));
  line(sdl, right - 1, y, right - 1, bottom - 1, shade(c, -35));
  if (h >= 20) {
    const uint32_t panel = col(launcher_style().panel);
    for (const auto& p : std::array<std::array<float, 2>, 4>{
             {{x + 3, y + 3}, {right - 5, y + 3}, {x + 3, bottom - 5}, {right - 5, bottom - 5}}})
      stud(sdl, p[0], p[1], shade(panel, -40), shade(panel, 70));
  }
}

void draw_row_box(const LauncherSdl& sdl, float x, float y, float w, float h, bool selected) {
  const LauncherStyle& st = launcher_style();
  const uint32_t f = selected ? col(st.selected) : col(st.panel);
  const uint32_t border = col(st.border);
  const float right = x + w, bottom = y + h;
  switch (st.theme) {
    case LauncherTheme::Plain:
      fill_rect(sdl, x, y, w, h, f);
      if (selected) outline_rect(sdl, x, y, w, h, border);
      break;
    case LauncherTheme::Metal:
      draw_metal_plate(sdl, x, y, w, h, f);
      if (selected) outline_rect(sdl, x - 1, y - 1, w + 2, h + 2, border);
      break;
    case LauncherTheme::Leather: {
      fill_rect(sdl, x, y, w, h, f);
      outline_rect(sdl, x, y, w, h, selected ? border : shade(border, -60));
      line(sdl, x + 1, y + 1, right - 2, y + 1, shade(f, 22));
      line(sdl, x + 1, bottom - 2, right - 2, bottom - 2, shade(f, -14));
      const uint32_t bg = col(st.background);
      fill_rect(sdl, x, y, 1, 1, bg);
      fill_rect(sdl, right - 1, y, 1, 1, bg);
      fill_rect(sdl, x, bottom - 1, 1, 1, bg);
      fill_rect(sdl, right - 1, bottom - 1, 1, 1, bg);
      const float px = x - 7, py = y + (h - 4) / 2;
      fill_rect(sdl, px, py - 1, 4, 6, shade(border, -95));
      fill_rect(sdl, px - 1, py, 6, 4, shade(border, -95));
      const uint32_t good = col(st.good);
      const uint32_t dot = selected ? good : shade(good, -130);
      fill_rect(sdl, px + 1, py, 2, 4, dot);
      fill_rect(sdl, px, py + 1, 4, 2, dot);
      if (selected) fill_rect(sdl, px + 1, py + 1, 1, 1, shade(good, 90));
      break;
    }
    case LauncherTheme::Kesh:
      fill_rect(sdl, x, y, w, h, f);
      line(sdl, x + 1, y + 1, right - 2, y + 1, shade(f, 30));
      line(sdl, x + 1, bottom - 2, right - 2, bottom - 2, shade(f, -22));
      if (selected) {
        outline_rect(sdl, x, y, w, h, border);
        outline_rect(sdl, x - 1, y - 1, w + 2, h + 2, shade(border, -50));
      } else {
        outline_rect(sdl, x, y, w, h, shade(border, -85));
      }
      break;
  }
}

void draw_progress_window(ProgressWindow& window, uint64_t done, uint64_t total) {
  const uint64_t percent = done * 100 / (total == 0 ? 1 : total);
  if (percent == window.last_percent) return;
  window.last_percent = percent;
  const LauncherSdl& sdl = *window.sdl;
  while (sdl.SDL_PollEvent(&window.event)) {
  }
  draw_launcher_backdrop(sdl);
  draw_title_bar(sdl, upper_ascii(window.description->title), window.description->version);
  const LauncherStyle& st = launcher_style();
  const std::string text = window.label + ": " + std::to_string(percent) + "%";
  draw_launcher_text(sdl, text, col(st.text), (320 - 8.0f * static_cast<float>(text.size())) / 2, 108);
  fill_rect(sdl, 12, 124, 296, 10, col(st.panel));
  fill_rect(sdl, 12, 124, static_cast<float>(percent * 296 / 100), 10, col(st.border));
  sdl.SDL_RenderPresent(sdl.renderer);
}

}  // namespace recomp
