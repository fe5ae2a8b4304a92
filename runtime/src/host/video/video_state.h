#pragma once
// The one host window of the game and what presentation needs of it. Lives in RuntimeState from
// the game's first main window to the end of the process; nothing destroys it. Game thread only:
// the GL context is current there.
#include <SDL3/SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/src/host/gl/gl_support.h"
#include "runtime/src/host/mod/host_clock.h"

namespace recomp {

struct RuntimeState;

// Every SDL3 function the window keeps, typed by SDL's own headers and looked up by name.
#define RECOMP_VIDEO_SDL_FUNCTIONS(X)                                                                                 \
  X(SDL_Init) X(SDL_CreateWindow) X(SDL_CreateRenderer) X(SDL_SetRenderLogicalPresentation) X(SDL_CreateTexture)     \
  X(SDL_HideCursor) X(SDL_SetHint) X(SDL_GL_SetAttribute) X(SDL_DestroyWindow) X(SDL_GL_CreateContext)              \
  X(SDL_GL_DestroyContext) X(SDL_GL_GetProcAddress) X(SDL_GL_SetSwapInterval) X(SDL_CreateSurface)                  \
  X(SDL_CreateSoftwareRenderer) X(SDL_GL_SwapWindow) X(SDL_GetWindowSize) X(SDL_GetWindowSizeInPixels)              \
  X(SDL_FlushRenderer) X(SDL_CreateSurfaceFrom) X(SDL_SetWindowIcon) X(SDL_DestroySurface) X(SDL_SetRenderVSync)    \
  X(SDL_SetWindowFullscreen) X(SDL_GetDisplayForWindow) X(SDL_GetCurrentDisplayMode)                                \
  X(SDL_SetWindowRelativeMouseMode) X(SDL_RenderCoordinatesToWindow) X(SDL_WarpMouseInWindow) X(SDL_UpdateTexture)  \
  X(SDL_RenderClear) X(SDL_RenderTexture) X(SDL_SetTextureBlendMode) X(SDL_DestroyTexture) X(SDL_RenderPresent)     \
  X(SDL_PollEvent) X(SDL_ConvertEventToRenderCoordinates) X(SDL_OpenGamepad) X(SDL_SetRenderDrawBlendMode)          \
  X(SDL_SetRenderDrawColor) X(SDL_RenderFillRect) X(SDL_RenderLine) X(SDL_RenderDebugText) X(SDL_SetRenderScale)    \
  X(SDL_ShowCursor) X(SDL_SetWindowSize)

struct SdlFunctions {
#define RECOMP_SDL_MEMBER(name) decltype(&::name) name = nullptr;
  RECOMP_VIDEO_SDL_FUNCTIONS(RECOMP_SDL_MEMBER)
#undef RECOMP_SDL_MEMBER
};

// Name -> address in the loaded SDL3. Tests hand in one that wraps the real one.
using SdlLookup = std::function<void*(const char* name)>;

// The SDL3 beside the program (else the system's), as a lookup; none when it can't be loaded.
std::optional<SdlLookup> load_sdl3();

// The named function or the stop "this SDL3 has no <name>".
void* need_sdl(const SdlLookup& lookup, const char* name);

// The newest 120 frame times in milliseconds; the oldest drops out first.
class FrameTimeRing {
 public:
  static constexpr size_t kCapacity = 120;
  void push(float milliseconds);
  size_t size() const { return count_; }
  // Oldest first.
  float operator[](size_t n) const { return values_[(start_ + n) % kCapacity]; }

 private:
  std::array<float, kCapacity> values_{};
  size_t start_ = 0;
  size_t count_ = 0;
};

// The off-screen frame the game draws into in mode 1, composed into the window through the
// gamma program.
struct GammaTarget {
  GLuint framebuffer = 0;
  GLuint colour_texture = 0;
  GLuint depth_stencil = 0;
  GLsizei width = 0;
  GLsizei height = 0;
  GLuint program = 0;
  GLint u_turn = -1;
  GLint u_picture = -1;
  GLint u_ramp = -1;
  GLuint ramp_texture = 0;
  GLuint vertex_array = 0;
};

// The game's OpenGL draws straight into the window / into a GammaTarget / processor drawing.
enum : uint32_t { kModeWindow = 0, kModeGammaTarget = 1, kModeProcessor = 2 };
// The last presented source.
enum : uint8_t { kSourceDirectDraw = 0, kSourceGlide = 1, kSourceNone = 2 };

struct PictureSource;
// A Glide frame to present, filled by Glide's source when its state exists.
struct GlideFrame;
using GlideFrameSource = bool (*)(RuntimeState& runtime, GlideFrame& frame);

struct VideoState {
  FrameTimeRing frame_times;
  std::optional<std::string> message;
  Instant message_time;
  uint32_t mode = kModeWindow;
  std::optional<GammaTarget> gamma;
  GlFunctions gl;
  SdlFunctions sdl;
  PictureProgram picture;
  SDL_Surface* overlay_surface = nullptr;  // 640 x 480 ABGR8888 (bytes R, G, B, A)
  GLuint picture_texture = 0;
  GLuint overlay_texture = 0;
  GLuint current_texture = 0;  // last shown by draw_picture; 0 = none
  bool overlay_shown = false;
  Instant last_present;
  uint8_t last_source = kSourceNone;
  uint64_t last_frame = 0;
  SDL_Window* window = nullptr;
  // The overlay's software renderer, or the window's renderer on the processor road.
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* processor_texture = nullptr;  // 640 x 480 RGB565 streaming; processor road only
  float motion_remainder[2] = {0, 0};
  float present_time = 0;  // milliseconds, smoothed
  uint32_t mouse_buttons = 0;
  float wheel_remainder = 0;
  bool stats_shown = false;
  bool fullscreen = false;
  bool vsync = false;
  bool relative_mouse = false;
  bool unfocused = false;           // relative mode stays off until focus returns
  bool text_input_started = false;
  bool drop_text = false;           // a hotkey took the key whose text follows

  SdlLookup lookup;
  SDL_GLContext context = nullptr;
  HostClock* clock = system_host_clock().get();
  // Glide's frames, once Glide is open; none means DirectDraw is the source.
  GlideFrameSource glide_source = nullptr;
};

// The game's icon must be exactly this many bytes (64 x 64 RGBA) to be used.
inline constexpr size_t kIconBytes = 64 * 64 * 4;

// Opens the window: headless runs and a missing SDL3 give none. A GL 3.3 compatibility context
// when one can be had, else the processor road with an SDL 2D renderer.
std::unique_ptr<VideoState> open_video(HostClock& clock, std::string_view title, std::span<const uint8_t> icon);
std::unique_ptr<VideoState> open_video_with(HostClock& clock, std::string_view title, std::span<const uint8_t> icon,
                                            std::optional<SdlLookup> lookup);

// Keeps the window in the runtime and installs its pump in the video-pump slot.
void attach_video(RuntimeState& runtime, std::unique_ptr<VideoState> video);

struct DesktopSize;
std::optional<DesktopSize> desktop_mode_with(std::optional<SdlLookup> lookup);

}  // namespace recomp
