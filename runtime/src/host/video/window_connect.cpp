#include "runtime/src/host/video/window_connect.h"

#include <utility>

#include "runtime/src/cpu/cpu.h"
#include "runtime/src/host/gl/gl_support.h"
#include "runtime/src/host/launcher/settings.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/host/video/event_pump.h"
#include "runtime/src/host/video/pacing.h"
#include "runtime/src/host/video/presentation.h"
#include "runtime/src/sys/run_log.h"

namespace recomp {
namespace {

// The two sides number the modes alike.
static_assert(uint32_t{kGlModeWindow} == uint32_t{kModeWindow} &&
              uint32_t{kGlModeGammaTarget} == uint32_t{kModeGammaTarget} &&
              uint32_t{kGlModeProcessor} == uint32_t{kModeProcessor});

class WindowGlVideo final : public GlVideo {
 public:
  explicit WindowGlVideo(std::shared_ptr<VideoState> video) : video_(std::move(video)) {}

  uint32_t mode() const override { return video_->mode; }
  std::pair<int32_t, int32_t> gamma_target_size() const override {
    if (!video_->gamma) return window_pixels();
    return {video_->gamma->width, video_->gamma->height};
  }
  std::pair<int32_t, int32_t> window_pixels() const override {
    int width = 0, height = 0;
    if (video_->window) video_->sdl.SDL_GetWindowSizeInPixels(video_->window, &width, &height);
    return {width, height};
  }
  GlProcLoader proc_loader() const override {
    // SDL_FunctionPointer is void (*)(void), the loader's result type.
    return reinterpret_cast<GlProcLoader>(video_->sdl.SDL_GL_GetProcAddress);
  }
  bool set_swap_interval(int interval) override {
    return video_->sdl.SDL_GL_SetSwapInterval && video_->sdl.SDL_GL_SetSwapInterval(interval);
  }
  void set_vsync(bool on) override { video_->vsync = on; }
  void present() override { present_gl_frame(*video_); }
  bool upload_gamma_ramp(std::span<const uint16_t> ramp) override { return recomp::upload_gamma_ramp(*video_, ramp); }
  std::optional<GlPicture> capture() override {
    std::optional<Picture> picture = capture_frame_picture(*video_);
    if (!picture) return std::nullopt;
    return GlPicture{picture->width, picture->height, std::move(picture->rgb)};
  }
  void show_overlay_message(std::string_view text) override { recomp::show_overlay_message(*video_, text); }

 private:
  std::shared_ptr<VideoState> video_;
};

bool video_present(const RuntimeState& runtime) { return runtime.video != nullptr; }
uint32_t held_mouse_buttons(const RuntimeState& runtime) { return runtime.video ? runtime.video->mouse_buttons : 0; }
bool relative_mouse(const RuntimeState& runtime) { return runtime.video && runtime.video->relative_mouse; }
void enable_game_relative_mouse(CpuContext& c) {
  if (c.runtime->video) enable_relative_mouse(*c.runtime->video);
}

void game_resolution(CpuContext& c, uint32_t width, uint32_t height) {
  // CreateWindowExA's sizes are signed; a negative one asks for nothing.
  if (c.runtime->video)
    set_game_resolution(*c.runtime->video, static_cast<int32_t>(width), static_cast<int32_t>(height));
}

}  // namespace

std::shared_ptr<GlVideo> gl_video_of(std::shared_ptr<VideoState> video) {
  if (!video) return nullptr;
  return std::make_shared<WindowGlVideo>(std::move(video));
}

void open_host_window(CpuContext& c) {
  RuntimeState& runtime = *c.runtime;
  attach_video(runtime, open_video(*runtime.clock, runtime.title, runtime.icon));
  runtime.opengl.video = gl_video_of(runtime.video);
}

void connect_host_window(RuntimeState& runtime) {
  runtime.host.video_present = &video_present;
  runtime.host.open_video = &open_host_window;
  runtime.host.set_game_resolution = &game_resolution;
  runtime.host.held_mouse_buttons = &held_mouse_buttons;
  runtime.host.relative_mouse = &relative_mouse;
  runtime.host.enable_relative_mouse = &enable_game_relative_mouse;

  GlFrameHooks& hooks = gl_frame_hooks();
  hooks.limit_frame_rate = &limit_frame_rate;
  hooks.pace_frame = [](RuntimeState& r) { pace_frame(r); };
  hooks.pump_video = &pump_video;
  hooks.write_mod_setting = &write_mod_setting;
  hooks.log_line = &log_line;
  hooks.anisotropy_setting = &anisotropy_setting;
  hooks.is_software_renderer = &is_software_renderer;
}

}  // namespace recomp
