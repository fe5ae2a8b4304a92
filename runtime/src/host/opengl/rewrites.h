#pragma once
// The OpenGL calls the runtime changes before they reach the host: HUD scaling and menu-page
// fitting of viewports and scissors, clamped HUD textures, framebuffer selection in the gamma
// target, the runtime's own extension list and the compiled-array calls answered locally.
#include <cstdint>
#include <string_view>

#include "runtime/src/host/mod/import_binding.h"

namespace recomp {

struct CpuContext;

struct GlRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const GlRect&) const = default;
};

// The labels and factors of the hud_size option, index 0..4.
struct HudSize {
  std::string_view label;
  double factor;
};
inline constexpr HudSize kHudSizes[5] = {{"Original", 0.0}, {"75%", 0.75}, {"100%", 1.0}, {"125%", 1.25}, {"150%", 1.5}};
inline constexpr uint64_t kDefaultHudSize = 2;

// The rectangle for a screen of width x height: menu pages fitted into the largest 4:3 area
// when page is set, else HUD elements scaled about their nearest edge by the hud_size index.
GlRect rewrite_viewport(GlRect r, int32_t width, int32_t height, bool page, uint64_t hud_index);

// The page flag of the previous frame: the game showed a menu page.
bool page_2d_flag(const CpuContext& c);

// GL_CLAMP to GL_CLAMP_TO_EDGE, and GL_REPEAT on a bound HUD picture too.
uint32_t hud_texture_wrap(CpuContext& c, uint32_t pname, uint32_t param);
bool is_clamped_hud_texture(std::string_view name);

// The host's glGetString answer as a new guest block (the runtime's list for GL_EXTENSIONS);
// 0 for a null answer. Reads the name argument at ESP+4.
uint32_t guest_gl_string(CpuContext& c, const char* host_answer);

// The handlers of glViewport, glScissor, glTexParameteri, glTexParameterf, glReadBuffer,
// glDrawBuffer, glLockArraysEXT and glUnlockArraysEXT; none for other names.
GuestApiHandler lookup_gl_rewrite(std::string_view name);

}  // namespace recomp
