#include "runtime/src/host/opengl/opengl32.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/mod/guest_strings.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/host/opengl/passthrough.h"
#include "runtime/src/host/opengl/rewrites.h"
#include "runtime/src/host/video/conversions.h"
#include "runtime/src/sys/ascii.h"

namespace recomp {
namespace {

GlVideo* video_of(const CpuContext& c) { return c.runtime ? c.runtime->opengl.video.get() : nullptr; }

bool has_gl_window(const GlVideo* video) { return video && video->mode() != kGlModeProcessor; }

void answer(CpuContext& c, uint32_t value, uint32_t words) {
  c.eax = value;
  ret(c, 4 * words);
}

void choose_pixel_format(CpuContext& c) { answer(c, 1, 2); }
void set_pixel_format(CpuContext& c) { answer(c, 1, 3); }
void get_pixel_format(CpuContext& c) { answer(c, 1, 1); }

void describe_pixel_format(CpuContext& c) {
  const uint32_t format = arg(c, 2), size = arg(c, 3), descriptor = arg(c, 4);
  if (descriptor != 0 && format == 1 && size >= 40) {
    uint8_t* out = guest_span(c, descriptor, 40);
    std::memset(out, 0, 40);
    out[0] = 40;   // nSize
    out[2] = 1;    // nVersion
    out[4] = 0x25; // draw to window, OpenGL, double buffer
    const uint8_t colour[] = {0, 32, 8, 16, 8, 8, 8, 0, 8, 24};  // from iPixelType to cAlphaShift
    std::memcpy(out + 8, colour, sizeof colour);
    out[23] = 24;  // cDepthBits
    out[24] = 8;   // cStencilBits
  }
  answer(c, 1, 4);
}

void swap_buffers_handler(CpuContext& c) {
  swap_buffers(c);
  answer(c, 1, 1);
}

void set_device_gamma_ramp(CpuContext& c) {
  const uint8_t* bytes = guest_span(c, arg(c, 2), 2 * kGammaRampValues);
  std::vector<uint16_t> ramp(kGammaRampValues);
  std::memcpy(ramp.data(), bytes, 2 * kGammaRampValues);
  GlVideo* video = video_of(c);
  if (!video || !video->upload_gamma_ramp(ramp)) return answer(c, 0, 2);
  std::vector<uint16_t>& last = c.runtime->opengl.last_gamma_ramp;
  if (ramp != last) std::printf("gamma ramp: red %u %u %u\n", ramp[0], ramp[128], ramp[255]);
  last = std::move(ramp);
  answer(c, 1, 2);
}

void get_device_gamma_ramp(CpuContext& c) {
  const GlVideo* video = video_of(c);
  if (!video || video->mode() != kGlModeGammaTarget) return answer(c, 0, 2);
  std::memcpy(guest_span(c, arg(c, 2), 2 * kGammaRampValues), c.runtime->opengl.last_gamma_ramp.data(),
              2 * kGammaRampValues);
  answer(c, 1, 2);
}

void wgl_create_context(CpuContext& c) {
  const GlVideo* video = video_of(c);
  if (!has_gl_window(video)) {
    std::printf("opengl32: no window with OpenGL, so no context\n");
    return answer(c, 0, 1);
  }
  set_gl_proc_loader(video->proc_loader());
  answer(c, kGlContextHandle, 1);
}

void wgl_delete_context(CpuContext& c) { answer(c, 1, 1); }
void wgl_make_current(CpuContext& c) { answer(c, 1, 2); }
void wgl_share_lists(CpuContext& c) { answer(c, 1, 2); }
void wgl_get_current(CpuContext& c) { answer(c, kGlContextHandle, 0); }

void wgl_get_proc_address(CpuContext& c) {
  const std::string name = read_guest_bytes(c, arg(c, 1));
  answer(c, resolve_opengl32(c, name), 1);
}

void wgl_swap_interval(CpuContext& c) {
  GlVideo* video = video_of(c);
  if (has_gl_window(video)) {
    const auto interval = static_cast<int32_t>(arg(c, 1));
    const bool accepted = video->set_swap_interval(interval);
    video->set_vsync(interval != 0 && accepted);
  }
  answer(c, 1, 1);
}

struct Named {
  std::string_view name;
  GuestApiHandler handler;
};

constexpr Named kWgl[] = {
    {"wglShareLists", &wgl_share_lists},
    {"wglMakeCurrent", &wgl_make_current},
    {"wglSwapBuffers", &swap_buffers_handler},
    {"wglGetCurrentDC", &wgl_get_current},
    {"wglGetCurrentContext", &wgl_get_current},
    {"wglCreateContext", &wgl_create_context},
    {"wglDeleteContext", &wgl_delete_context},
    {"wglGetProcAddress", &wgl_get_proc_address},
    {"wglSetPixelFormat", &set_pixel_format},
    {"wglGetPixelFormat", &get_pixel_format},
    {"wglChoosePixelFormat", &choose_pixel_format},
    {"wglDescribePixelFormat", &describe_pixel_format},
    {"wglSwapIntervalEXT", &wgl_swap_interval},
};

constexpr Named kGdi32[] = {
    {"ChoosePixelFormat", &choose_pixel_format},     {"SetPixelFormat", &set_pixel_format},
    {"GetPixelFormat", &get_pixel_format},           {"DescribePixelFormat", &describe_pixel_format},
    {"SwapBuffers", &swap_buffers_handler},          {"SetDeviceGammaRamp", &set_device_gamma_ramp},
    {"GetDeviceGammaRamp", &get_device_gamma_ramp},
};

GuestApiHandler find(std::span<const Named> table, std::string_view name) {
  for (const Named& e : table)
    if (e.name == name) return e.handler;
  return nullptr;
}

void apply_hud_presses(CpuContext& c) {
  RuntimeState& runtime = *c.runtime;
  OpenGlState& gl = runtime.opengl;
  const uint32_t presses = runtime.hud_size_presses;
  const uint32_t seen = gl.hud_presses_seen;
  gl.hud_presses_seen = presses;
  if (presses == seen) return;
  auto entry = std::find_if(runtime.option_values.begin(), runtime.option_values.end(),
                            [](const auto& option) { return option.first == "hud_size"; });
  uint64_t index = entry == runtime.option_values.end() ? kDefaultHudSize : entry->second;
  if (presses > seen) index = (index + (presses - seen)) % 5;
  if (entry == runtime.option_values.end())
    runtime.option_values.emplace_back("hud_size", index);
  else
    entry->second = index;
  const GlFrameHooks& hooks = gl_frame_hooks();
  std::string message = "HUD size " + std::string(kHudSizes[index % 5].label) + " (F8)";
  std::printf("note: %s\n", message.c_str());
  // The player learns at once when the choice can't be kept.
  if (!runtime.script.active && hooks.write_mod_setting) {
    if (Result<void> saved = hooks.write_mod_setting(runtime.title, "hud_size", index); !saved) message = saved.message();
  }
  if (gl.video) gl.video->show_overlay_message(message);
}

}  // namespace

bool is_opengl32_name(std::string_view path) { return is_library_name(path, "opengl32"); }

uint32_t resolve_opengl32(CpuContext& c, std::string_view name) {
  GuestApiHandler handler = lookup_gl_rewrite(name);
  if (!handler) handler = find(kWgl, name);
  if (!handler) handler = lookup_gl_passthrough(name);
  if (!handler && name.starts_with("wgl")) {
    // The engine asks for the 3Dfx extensions of other drivers and copes without them.
    if (!(name.size() > 3 && name.ends_with("3DFX"))) std::printf("opengl32: no %.*s\n", static_cast<int>(name.size()), name.data());
    return 0;
  }
  c.thunks.push_back({"opengl32.dll!" + std::string(name), handler});
  return kThunkBase + static_cast<uint32_t>(c.thunks.size() - 1);
}

GuestApiHandler resolve_gdi32_gl(std::string_view name) { return find(kGdi32, name); }

void swap_buffers(CpuContext& c) {
  RuntimeState& runtime = *c.runtime;
  OpenGlState& gl = runtime.opengl;
  const GlFrameHooks& hooks = gl_frame_hooks();
  if (runtime.script.active) store_frame(runtime, gl.video ? gl.video->capture() : std::nullopt);
  if (hooks.limit_frame_rate) hooks.limit_frame_rate(runtime, 90.0);
  if (hooks.pace_frame) hooks.pace_frame(runtime);
  if (gl.video) gl.video->present();
  apply_hud_presses(c);
  gl.page_previous = gl.page_current;
  gl.page_current = false;
  // The DirectDraw count is the run's count of presented frames; it also makes a DrawDib picture
  // or primary surface due again after this frame.
  runtime.ddraw.frame_counter += 1;
  if (hooks.pump_video) hooks.pump_video(runtime);
}

void store_frame(RuntimeState& runtime, std::optional<GlPicture> picture) {
  runtime.opengl.captured_frame = std::move(picture);
}

std::optional<GlPicture> latest_frame(const RuntimeState& runtime) { return runtime.opengl.captured_frame; }

GlFrameHooks& gl_frame_hooks() {
  static GlFrameHooks hooks;
  return hooks;
}

}  // namespace recomp
