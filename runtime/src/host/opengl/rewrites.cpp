#include "runtime/src/host/opengl/rewrites.h"

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/mod/guest_heap.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/host/opengl/anisotropy.h"
#include "runtime/src/host/opengl/gl_proc.h"
#include "runtime/src/sys/utf8.h"

namespace recomp {
namespace {

constexpr std::string_view kExtensions =
    "GL_ARB_multitexture GL_EXT_texture_env_add GL_EXT_compiled_vertex_array GL_ARB_texture_env_combine "
    "GL_EXT_texture_env_combine";
static_assert(kExtensions.size() == 125);

// The engine's image records: 1,536 of 124 bytes; record i is texture 1024 + i.
constexpr uint32_t kImageRecords = 0xCEFBC8;
constexpr uint32_t kImageRecordSize = 124;
constexpr uint32_t kFirstImageTexture = 1024;
constexpr uint32_t kImageCount = 1536;

// Half away from zero, clamped to 32 bits, NaN as 0; no out-of-range conversion.
int32_t round_clamped(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  if (r <= -2147483648.0) return INT32_MIN;
  if (r >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(r);
}

GlRect from_edges(double x0, double y0, double x1, double y1) {
  const int64_t ix0 = round_clamped(x0), iy0 = round_clamped(y0);
  const int64_t ix1 = round_clamped(x1), iy1 = round_clamped(y1);
  // The differences of two clamped values can pass 32 bits; the host takes them as GLsizei.
  return {static_cast<int32_t>(ix0), static_cast<int32_t>(iy0), static_cast<int32_t>(static_cast<uint32_t>(ix1 - ix0)),
          static_cast<int32_t>(static_cast<uint32_t>(iy1 - iy0))};
}

OpenGlState& gl_state(const CpuContext& c) { return c.runtime->opengl; }

GlVideo* video_of(const CpuContext& c) { return c.runtime ? c.runtime->opengl.video.get() : nullptr; }

std::pair<int32_t, int32_t> screen_size(const CpuContext& c) {
  const GlVideo* video = video_of(c);
  if (!video || video->mode() == kGlModeProcessor) return {640, 480};
  return video->mode() == kGlModeGammaTarget ? video->gamma_target_size() : video->window_pixels();
}

template <bool IsViewport>
void viewport_handler(CpuContext& c) {
  constexpr uint32_t slot = IsViewport ? gl_slot("glViewport") : gl_slot("glScissor");
  const auto host = gl_slot_fn<slot, decltype(&::glViewport)>();
  const GlRect r{static_cast<int32_t>(arg(c, 1)), static_cast<int32_t>(arg(c, 2)), static_cast<int32_t>(arg(c, 3)),
                 static_cast<int32_t>(arg(c, 4))};
  const auto [width, height] = screen_size(c);
  if (IsViewport && c.runtime && r.x == (width - 640) / 2 && r.y == (height - 480) / 2 && r.width == 640 &&
      r.height == 480)
    gl_state(c).page_current = true;
  const bool page = c.runtime && gl_state(c).page_current;
  const GlRect out = rewrite_viewport(r, width, height, page, option_value(c, "hud_size").value_or(kDefaultHudSize));
  host(out.x, out.y, out.width, out.height);
  c.eax = 0;
  ret(c, 16);
}

void tex_parameter_i(CpuContext& c) {
  const auto host = gl_slot_fn<gl_slot("glTexParameteri"), decltype(&::glTexParameteri)>();
  const uint32_t target = arg(c, 1), pname = arg(c, 2);
  const uint32_t param = hud_texture_wrap(c, pname, arg(c, 3));
  host(target, pname, static_cast<GLint>(param));
  apply_anisotropy(target, pname, param);
  c.eax = 0;
  ret(c, 12);
}

// A non-negative whole float as unsigned 32-bit, saturating; none otherwise.
std::optional<uint32_t> whole_param(float v) {
  if (!(v >= 0.0f) || std::floor(v) != v) return std::nullopt;
  if (v >= 4294967296.0f) return UINT32_MAX;
  return static_cast<uint32_t>(v);
}

void tex_parameter_f(CpuContext& c) {
  const auto host = gl_slot_fn<gl_slot("glTexParameterf"), decltype(&::glTexParameterf)>();
  const uint32_t target = arg(c, 1), pname = arg(c, 2);
  float param = std::bit_cast<float>(arg(c, 3));
  if (const auto whole = whole_param(param)) param = static_cast<float>(hud_texture_wrap(c, pname, *whole));
  host(target, pname, param);
  if (const auto whole = whole_param(param)) apply_anisotropy(target, pname, *whole);
  c.eax = 0;
  ret(c, 12);
}

template <bool IsRead>
void buffer_handler(CpuContext& c) {
  constexpr uint32_t slot = IsRead ? gl_slot("glReadBuffer") : gl_slot("glDrawBuffer");
  const auto host = gl_slot_fn<slot, decltype(&::glReadBuffer)>();
  uint32_t mode = arg(c, 1);
  const GlVideo* video = video_of(c);
  // In the gamma target the window's front and back buffers are its colour attachment.
  if (mode >= GL_FRONT_LEFT && mode <= GL_FRONT_AND_BACK && video && video->mode() == kGlModeGammaTarget)
    mode = GL_COLOR_ATTACHMENT0;
  host(mode);
  c.eax = 0;
  ret(c, 4);
}

// The engine is told it has compiled vertex arrays; locking is only a hint, so nothing is done.
void lock_arrays(CpuContext& c) {
  c.eax = 0;
  ret(c, 8);
}

void unlock_arrays(CpuContext& c) {
  c.eax = 0;
  ret(c);
}

// The longest prefix of at most limit bytes that ends on a character boundary.
std::string_view cut_utf8(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

GlRect rewrite_viewport(GlRect r, int32_t width, int32_t height, bool page, uint64_t hud_index) {
  const double W = width, H = height;
  const double x = r.x, y = r.y, w = r.width, h = r.height;
  if (page) {
    const double s = std::min(W / 640.0, H / 480.0);
    if (s <= 1.0) return r;
    const double ox = (width - 640) / 2, oy = (height - 480) / 2;
    const double bx = (W - 640.0 * s) / 2.0, by = (H - 480.0 * s) / 2.0;
    return from_edges((x - ox) * s + bx, (y - oy) * s + by, (x + w - ox) * s + bx, (y + h - oy) * s + by);
  }
  const double f = hud_index < 5 ? kHudSizes[hud_index].factor : 1.0;
  const double hs = f == 0.0 ? 1.0 : std::max(H * f / 480.0, 1.0);
  if (2.0 * h >= H || 2.0 * w >= W || hs <= 1.0) return r;
  const double xm = x + w / 2.0, ym = y + h / 2.0;
  const double ax = W / 3.0 > xm ? 0.0 : xm > 2.0 * W / 3.0 ? W : W / 2.0;
  const double ay = ym < H / 2.0 ? 0.0 : H;
  return from_edges((x - ax) * hs + ax, (y - ay) * hs + ay, (x + w - ax) * hs + ax, (y + h - ay) * hs + ay);
}

bool page_2d_flag(const CpuContext& c) { return c.runtime && c.runtime->opengl.page_previous; }

bool is_clamped_hud_texture(std::string_view name) {
  std::string path(name);
  for (char& ch : path) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    if (ch == '\\') ch = '/';
  }
  constexpr std::string_view prefix = "textures/hud/";
  if (path.size() < 13 || !path.starts_with(prefix)) return false;
  std::string_view stem = std::string_view(path).substr(prefix.size());
  stem = stem.substr(0, stem.find('.'));
  return stem != "hudplasma" && stem != "hudwater" && stem != "bubbles";
}

uint32_t hud_texture_wrap(CpuContext& c, uint32_t pname, uint32_t param) {
  if (pname != GL_TEXTURE_WRAP_S && pname != GL_TEXTURE_WRAP_T) return param;
  if (param == GL_CLAMP) return GL_CLAMP_TO_EDGE;
  if (param != GL_REPEAT) return param;
  GLint bound = 0;
  gl_slot_fn<gl_slot("glGetIntegerv"), decltype(&::glGetIntegerv)>()(GL_TEXTURE_BINDING_2D, &bound);
  const auto t = static_cast<uint32_t>(bound);
  if (t < kFirstImageTexture || t >= kFirstImageTexture + kImageCount) return GL_REPEAT;
  const uint8_t* record = guest_span(c, kImageRecords + (t - kFirstImageTexture) * kImageRecordSize, kImageRecordSize);
  uint32_t number;
  std::memcpy(&number, record + 80, 4);
  if (number != t) return GL_REPEAT;
  const auto* chars = reinterpret_cast<const char*>(record);
  const std::string name = lossy_utf8(std::string_view(chars, std::find(chars, chars + 64, '\0') - chars));
  return is_clamped_hud_texture(name) ? GL_CLAMP_TO_EDGE : GL_REPEAT;
}

uint32_t guest_gl_string(CpuContext& c, const char* host_answer) {
  std::string text;
  if (arg(c, 1) == GL_EXTENSIONS) {
    text = kExtensions;
  } else if (!host_answer) {
    return 0;
  } else {
    // Cut before a character that the 256th byte would split.
    text = cut_utf8(lossy_utf8(host_answer), 255);
  }
  const uint32_t block = guest_heap_alloc(c, static_cast<uint32_t>(text.size() + 1));
  uint8_t* out = guest_span(c, block, text.size() + 1);
  // One byte per character: the low 8 bits of its code point.
  size_t n = 0;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length && i + k < text.size(); ++k) code = code << 6 | (text[i + k] & 0x3F);
    out[n++] = static_cast<uint8_t>(code);
    i += length;
  }
  out[n] = 0;
  return block;
}

GuestApiHandler lookup_gl_rewrite(std::string_view name) {
  struct Entry {
    std::string_view name;
    GuestApiHandler handler;
  };
  static constexpr Entry kHandlers[] = {
      {"glViewport", &viewport_handler<true>},    {"glScissor", &viewport_handler<false>},
      {"glReadBuffer", &buffer_handler<true>},    {"glDrawBuffer", &buffer_handler<false>},
      {"glTexParameteri", &tex_parameter_i},      {"glTexParameterf", &tex_parameter_f},
      {"glLockArraysEXT", &lock_arrays},          {"glUnlockArraysEXT", &unlock_arrays},
  };
  for (const Entry& e : kHandlers)
    if (e.name == name) return e.handler;
  return nullptr;
}

}  // namespace recomp
