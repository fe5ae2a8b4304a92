#pragma once
// What the OpenGL handlers need of the host window and the frame loop. The window fills these
// when it opens; until then (and in tests) the OpenGL side sees no window and no-op hooks.
#include <cstdint>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "disc/src/result.h"
#include "runtime/src/host/opengl/gl_proc.h"

namespace recomp {

struct RuntimeState;

// The game's OpenGL draws straight into the window / into the gamma target / processor drawing.
enum : uint32_t { kGlModeWindow = 0, kGlModeGammaTarget = 1, kGlModeProcessor = 2 };

// A frame as the automation script keeps it: rows top-down, three bytes per pixel.
struct GlPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;
};

class GlVideo {
 public:
  virtual ~GlVideo() = default;
  virtual uint32_t mode() const = 0;
  virtual std::pair<int32_t, int32_t> gamma_target_size() const = 0;
  virtual std::pair<int32_t, int32_t> window_pixels() const = 0;  // SDL_GetWindowSizeInPixels
  virtual GlProcLoader proc_loader() const = 0;                    // SDL_GL_GetProcAddress
  virtual bool set_swap_interval(int interval) = 0;                // SDL_GL_SetSwapInterval accepted it
  virtual void set_vsync(bool on) = 0;
  virtual void present() = 0;                                      // present_gl_frame
  virtual bool upload_gamma_ramp(std::span<const uint16_t> ramp) = 0;
  virtual std::optional<GlPicture> capture() = 0;                  // capture_frame_picture
  virtual void show_overlay_message(std::string_view text) = 0;
};

// The frame loop's services around a buffer swap, and the two writers the OpenGL side uses.
struct GlFrameHooks {
  void (*limit_frame_rate)(RuntimeState& runtime, double frames_per_second) = nullptr;
  void (*pace_frame)(RuntimeState& runtime) = nullptr;
  void (*pump_video)(RuntimeState& runtime) = nullptr;
  Result<void> (*write_mod_setting)(std::string_view title, std::string_view key, uint64_t index) = nullptr;
  void (*log_line)(std::string_view text) = nullptr;
  // The anisotropy inputs of the window's GL support layer.
  float (*anisotropy_setting)() = nullptr;
  bool (*is_software_renderer)(std::string_view renderer) = nullptr;
};

GlFrameHooks& gl_frame_hooks();

}  // namespace recomp
