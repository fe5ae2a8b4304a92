#include "runtime/src/host/opengl/anisotropy.h"

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <charconv>
#include <cmath>
#include <utility>

#include "runtime/src/host/opengl/gl_proc.h"
#include "runtime/src/host/opengl/gl_video.h"
#include "runtime/src/sys/utf8.h"

namespace recomp {

namespace {
constexpr GLenum kMaxAnisotropy = 0x84FF;
constexpr GLenum kTextureMaxAnisotropy = 0x84FE;
}  // namespace

std::string shortest_float_text(float value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

void AnisotropyLevel::init() {
  GLfloat max = 0.0f;
  gl_slot_fn<gl_slot("glGetFloatv"), decltype(&::glGetFloatv)>()(kMaxAnisotropy, &max);
  // Drivers without the extension raise an error here; it must not reach the engine.
  auto get_error = gl_slot_fn<gl_slot("glGetError"), decltype(&::glGetError)>();
  while (get_error() != GL_NO_ERROR) {
  }
  const GLubyte* answer = gl_slot_fn<gl_slot("glGetString"), decltype(&::glGetString)>()(GL_RENDERER);
  const std::string renderer = answer ? lossy_utf8(reinterpret_cast<const char*>(answer)) : std::string();
  const GlFrameHooks& hooks = gl_frame_hooks();
  float level = 1.0f;
  if (max >= 1.0f) {
    // Without the window's settings the renderer counts as software.
    const bool software = !hooks.is_software_renderer || hooks.is_software_renderer(renderer);
    if (!software) {
      const float setting = hooks.anisotropy_setting ? hooks.anisotropy_setting() : 16.0f;
      level = std::isnan(setting) || setting > max ? max : setting;
    }
  }
  if (hooks.log_line)
    hooks.log_line("anisotropic filtering " + shortest_float_text(level) + "x (driver " + renderer + " offers " +
                   shortest_float_text(max) + "x)");
  level_ = level;
}

float AnisotropyLevel::level() {
  std::call_once(once_, [this] { init(); });
  return level_;
}

void AnisotropyLevel::apply(uint32_t target, uint32_t pname, uint32_t param) {
  if (pname != GL_TEXTURE_MIN_FILTER) return;
  const float level = this->level();
  if (!(level > 1.0f)) return;
  const float value = (param | 2u) == GL_LINEAR_MIPMAP_LINEAR ? level : 1.0f;
  gl_slot_fn<gl_slot("glTexParameterf"), decltype(&::glTexParameterf)>()(target, kTextureMaxAnisotropy, value);
}

namespace {
AnisotropyLevel*& level_slot() {
  static AnisotropyLevel* level = new AnisotropyLevel;
  return level;
}
}  // namespace

AnisotropyLevel& anisotropy_level() { return *level_slot(); }

void forget_anisotropy_level() { delete std::exchange(level_slot(), new AnisotropyLevel); }

void init_anisotropy_level() { anisotropy_level().level(); }

void apply_anisotropy(uint32_t target, uint32_t pname, uint32_t param) {
  anisotropy_level().apply(target, pname, param);
}

}  // namespace recomp
