#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/cpu/cpu.h"
#include "runtime/src/host/video/host_window.h"
#include "runtime/src/host/video/presentation.h"
#include "runtime/src/host/video/video_state.h"
#include "runtime/src/sys/host_library.h"
#include "runtime/src/sys/stop.h"

namespace recomp {
namespace {

void say(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

#define NEED(v, name) (v).sdl.name = reinterpret_cast<decltype((v).sdl.name)>(need_sdl((v).lookup, #name))

bool env_is(const char* name, std::string_view value) {
  const char* text = std::getenv(name);
  return text && value == text;
}

// Gives up the GL attempt: the context takes every GL object with it.
void abandon_gl(VideoState& video) {
  if (video.context) video.sdl.SDL_GL_DestroyContext(video.context);
  if (video.window) video.sdl.SDL_DestroyWindow(video.window);
  if (video.overlay_surface) {
    NEED(video, SDL_DestroySurface);
    video.sdl.SDL_DestroySurface(video.overlay_surface);
  }
  video.overlay_surface = nullptr;
  video.context = nullptr;
  video.window = nullptr;
  video.gl = {};
  video.picture = {};
  video.picture_texture = video.overlay_texture = 0;
}

// Steps of the GL road after the window exists; false sends the caller to the processor road.
bool open_gl_road(VideoState& video) {
  NEED(video, SDL_GL_CreateContext);
  NEED(video, SDL_GL_DestroyContext);
  NEED(video, SDL_GL_GetProcAddress);
  NEED(video, SDL_GL_SetSwapInterval);
  NEED(video, SDL_CreateSurface);
  NEED(video, SDL_CreateSoftwareRenderer);

  video.context = video.sdl.SDL_GL_CreateContext(video.window);
  if (!video.context) {
    say("no OpenGL 3.3 here, so the processor draws\n");
    abandon_gl(video);
    return false;
  }
  auto get_proc = video.sdl.SDL_GL_GetProcAddress;
  auto gl = load_gl_functions([get_proc](const char* name) { return reinterpret_cast<void*>(get_proc(name)); });
  if (!gl) {
    abandon_gl(video);
    return false;
  }
  video.gl = *gl;
  say("OpenGL " + gl_string(video.gl, GL_VERSION) + " on " + gl_string(video.gl, GL_RENDERER) + "\n");

  auto picture = make_picture_program(video.gl);
  if (auto* error = std::get_if<std::string>(&picture)) {
    say("OpenGL can't be used, so the processor draws: " + *error + "\n");
    abandon_gl(video);
    return false;
  }
  video.picture = std::get<PictureProgram>(picture);

  video.overlay_surface = video.sdl.SDL_CreateSurface(640, 480, SDL_PIXELFORMAT_ABGR8888);
  video.renderer = video.overlay_surface ? video.sdl.SDL_CreateSoftwareRenderer(video.overlay_surface) : nullptr;
  if (!video.renderer) {
    abandon_gl(video);
    return false;
  }

  video.picture_texture = make_texture(video.gl, GL_LINEAR);
  video.overlay_texture = make_texture(video.gl, GL_NEAREST);
  video.gl.glBindTexture(GL_TEXTURE_2D, 0);

  NEED(video, SDL_GL_SwapWindow);
  NEED(video, SDL_GetWindowSize);
  NEED(video, SDL_GetWindowSizeInPixels);
  NEED(video, SDL_FlushRenderer);

  if (std::getenv("RECOMP_NO_VSYNC")) {
    video.sdl.SDL_GL_SetSwapInterval(0);
    video.vsync = false;
  } else {
    video.vsync = video.sdl.SDL_GL_SetSwapInterval(1);
  }
  video.mode = kModeWindow;
  return true;
}

}  // namespace

void* need_sdl(const SdlLookup& lookup, const char* name) {
  void* address = lookup(name);
  if (!address) stop(std::string("this SDL3 has no ") + name);
  return address;
}

std::optional<SdlLookup> load_sdl3() {
  void* library = sys_dlopen_sdl3();
  if (!library) return std::nullopt;
  return SdlLookup([library](const char* name) { return sys_dlsym(library, name); });
}

void FrameTimeRing::push(float milliseconds) {
  if (count_ == kCapacity) {
    values_[start_] = milliseconds;
    start_ = (start_ + 1) % kCapacity;
  } else {
    values_[(start_ + count_) % kCapacity] = milliseconds;
    ++count_;
  }
}

std::unique_ptr<VideoState> open_video(HostClock& clock, std::string_view title, std::span<const uint8_t> icon) {
  if (std::getenv("RECOMP_HEADLESS")) return nullptr;
  return open_video_with(clock, title, icon, load_sdl3());
}

std::unique_ptr<VideoState> open_video_with(HostClock& clock, std::string_view title, std::span<const uint8_t> icon,
                                            std::optional<SdlLookup> lookup) {
  if (std::getenv("RECOMP_HEADLESS") || !lookup) return nullptr;
  auto video = std::make_unique<VideoState>();
  VideoState& v = *video;
  v.clock = &clock;
  v.lookup = std::move(*lookup);
  NEED(v, SDL_Init);
  NEED(v, SDL_CreateWindow);
  NEED(v, SDL_CreateRenderer);
  NEED(v, SDL_SetRenderLogicalPresentation);
  NEED(v, SDL_CreateTexture);
  NEED(v, SDL_HideCursor);
  NEED(v, SDL_SetHint);

  v.sdl.SDL_SetHint("SDL_MOUSE_RELATIVE_SYSTEM_SCALE", "1");
  if (!v.sdl.SDL_Init(SDL_INIT_VIDEO)) return nullptr;
  v.sdl.SDL_Init(SDL_INIT_GAMEPAD);
  const std::string name(title.substr(0, title.find('\0')));

  bool gl_road = false;
  if (!env_is("RECOMP_GLIDE", "cpu")) {
    NEED(v, SDL_GL_SetAttribute);
    NEED(v, SDL_DestroyWindow);
    v.sdl.SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    v.sdl.SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    v.sdl.SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    v.sdl.SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    v.sdl.SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    v.window = v.sdl.SDL_CreateWindow(name.c_str(), 1280, 960, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    gl_road = v.window && open_gl_road(v);
  }
  if (!gl_road) {
    v.window = v.sdl.SDL_CreateWindow(name.c_str(), 1280, 960, SDL_WINDOW_RESIZABLE);
    if (!v.window) return nullptr;
    v.mode = kModeProcessor;
  }

  if (icon.size() == kIconBytes) {
    NEED(v, SDL_CreateSurfaceFrom);
    NEED(v, SDL_SetWindowIcon);
    NEED(v, SDL_DestroySurface);
    // SDL only reads the pixels, and keeps its own copy of the icon.
    if (SDL_Surface* surface = v.sdl.SDL_CreateSurfaceFrom(64, 64, SDL_PIXELFORMAT_ABGR8888,
                                                           const_cast<uint8_t*>(icon.data()), 256)) {
      v.sdl.SDL_SetWindowIcon(v.window, surface);
      v.sdl.SDL_DestroySurface(surface);
    }
  }

  if (v.mode == kModeProcessor) {
    NEED(v, SDL_SetRenderVSync);
    v.renderer = v.sdl.SDL_CreateRenderer(v.window, nullptr);
    if (!v.renderer) return nullptr;
    v.vsync = !std::getenv("RECOMP_NO_VSYNC") && v.sdl.SDL_SetRenderVSync(v.renderer, 1);
    v.sdl.SDL_SetRenderLogicalPresentation(v.renderer, 640, 480, SDL_LOGICAL_PRESENTATION_LETTERBOX);
    v.processor_texture = v.sdl.SDL_CreateTexture(v.renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, 640, 480);
  }

  v.sdl.SDL_HideCursor();
  NEED(v, SDL_SetWindowFullscreen);
  v.fullscreen = env_is("RECOMP_FULLSCREEN", "1") && v.sdl.SDL_SetWindowFullscreen(v.window, true);
  v.last_present = clock.now();

  NEED(v, SDL_GetDisplayForWindow);
  NEED(v, SDL_GetCurrentDisplayMode);
  NEED(v, SDL_SetWindowRelativeMouseMode);
  NEED(v, SDL_RenderCoordinatesToWindow);
  NEED(v, SDL_WarpMouseInWindow);
  NEED(v, SDL_UpdateTexture);
  NEED(v, SDL_RenderClear);
  NEED(v, SDL_RenderTexture);
  NEED(v, SDL_SetTextureBlendMode);
  NEED(v, SDL_DestroyTexture);
  NEED(v, SDL_RenderPresent);
  NEED(v, SDL_PollEvent);
  NEED(v, SDL_ConvertEventToRenderCoordinates);
  NEED(v, SDL_OpenGamepad);
  NEED(v, SDL_SetRenderDrawBlendMode);
  NEED(v, SDL_SetRenderDrawColor);
  NEED(v, SDL_RenderFillRect);
  NEED(v, SDL_RenderLine);
  NEED(v, SDL_RenderDebugText);
  NEED(v, SDL_SetRenderScale);
  NEED(v, SDL_ShowCursor);
  NEED(v, SDL_SetWindowSize);
  return video;
}

void attach_video(RuntimeState& runtime, std::unique_ptr<VideoState> video) {
  if (!video) return;
  runtime.video = std::move(video);
  // Every message fetch runs the pump.
  runtime.pump.video_pump = [](CpuContext& c) { pump_video(*c.runtime); };
}

std::optional<DesktopSize> desktop_mode_with(std::optional<SdlLookup> lookup) {
  // A headless run has no window to size: SDL's video stays untouched (and quiet).
  if (!lookup || std::getenv("RECOMP_HEADLESS")) return std::nullopt;
  auto init = reinterpret_cast<decltype(&::SDL_Init)>(need_sdl(*lookup, "SDL_Init"));
  if (!init(SDL_INIT_VIDEO)) return std::nullopt;
  auto primary = reinterpret_cast<decltype(&::SDL_GetPrimaryDisplay)>(need_sdl(*lookup, "SDL_GetPrimaryDisplay"));
  auto desktop = reinterpret_cast<decltype(&::SDL_GetDesktopDisplayMode)>(need_sdl(*lookup, "SDL_GetDesktopDisplayMode"));
  const SDL_DisplayMode* mode = desktop(primary());
  if (!mode || mode->w < 1 || mode->h < 1) return std::nullopt;
  return DesktopSize{mode->w, mode->h};
}

std::optional<DesktopSize> desktop_mode() { return desktop_mode_with(load_sdl3()); }

}  // namespace recomp
