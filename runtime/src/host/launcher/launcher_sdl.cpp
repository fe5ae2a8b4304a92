#include "runtime/src/host/launcher/launcher_sdl.h"

#include <algorithm>

#include "runtime/src/host/launcher/launcher_style.h"
#include "runtime/src/host/video/text_routines.h"
#include "runtime/src/sys/utf8.h"

namespace recomp {
namespace {

template <class F>
void need(const SdlLookup& lookup, F& field, const char* name) {
  field = reinterpret_cast<F>(need_sdl(lookup, name));
}

}  // namespace

int launcher_window_scale(std::optional<SDL_Rect> usable) {
  if (!usable || usable->w <= 0 || usable->h <= 0) return 2;
  return std::clamp(std::min((usable->h - 48) / 240, usable->w / 320), 1, 4);
}

std::string launcher_window_title(const GameDescription& description) {
  return std::string(description.title) + " - Kesh - " + std::string(description.version) + " - Launcher";
}

std::optional<LauncherSdl> load_launcher_sdl(const GameDescription& description) {
  return load_launcher_sdl_with(description, load_sdl3());
}

std::optional<LauncherSdl> load_launcher_sdl_with(const GameDescription& description,
                                                  const std::optional<SdlLookup>& lookup) {
  if (!lookup) return std::nullopt;
  const SdlLookup& l = *lookup;
  decltype(&::SDL_Init) init = nullptr;
  need(l, init, "SDL_Init");
  if (!init(SDL_INIT_VIDEO)) return std::nullopt;
  init(SDL_INIT_GAMEPAD);

  const std::string title = launcher_window_title(description);
  decltype(&::SDL_GetPrimaryDisplay) primary = nullptr;
  decltype(&::SDL_GetDisplayUsableBounds) bounds = nullptr;
  need(l, primary, "SDL_GetPrimaryDisplay");
  need(l, bounds, "SDL_GetDisplayUsableBounds");
  SDL_Rect usable{};
  const bool known = bounds(primary(), &usable);
  const int s = launcher_window_scale(known ? std::optional<SDL_Rect>(usable) : std::nullopt);

  decltype(&::SDL_CreateWindow) create_window = nullptr;
  need(l, create_window, "SDL_CreateWindow");
  SDL_Window* window = create_window(title.c_str(), 320 * s, 240 * s, SDL_WINDOW_RESIZABLE);
  if (!window) return std::nullopt;

  if (description.icon.size() == 64 * 64 * 4) {
    decltype(&::SDL_CreateSurfaceFrom) surface_from = nullptr;
    decltype(&::SDL_SetWindowIcon) set_icon = nullptr;
    need(l, surface_from, "SDL_CreateSurfaceFrom");
    need(l, set_icon, "SDL_SetWindowIcon");
    // SDL only reads the pixels of a surface made over them.
    SDL_Surface* icon = surface_from(64, 64, SDL_PIXELFORMAT_ABGR8888, const_cast<uint8_t*>(description.icon.data()), 256);
    if (icon) set_icon(window, icon);
    // The window keeps its own copy of the icon.
    if (icon) {
      decltype(&::SDL_DestroySurface) destroy_surface = nullptr;
      need(l, destroy_surface, "SDL_DestroySurface");
      destroy_surface(icon);
    }
  }

  decltype(&::SDL_CreateRenderer) create_renderer = nullptr;
  need(l, create_renderer, "SDL_CreateRenderer");
  SDL_Renderer* renderer = create_renderer(window, nullptr);
  if (!renderer) {
    // Unused from here on: closed rather than left open behind a launcher that never shows.
    decltype(&::SDL_DestroyWindow) destroy_window = nullptr;
    need(l, destroy_window, "SDL_DestroyWindow");
    destroy_window(window);
    return std::nullopt;
  }
  decltype(&::SDL_SetRenderLogicalPresentation) logical = nullptr;
  need(l, logical, "SDL_SetRenderLogicalPresentation");
  logical(renderer, 320, 240, SDL_LOGICAL_PRESENTATION_LETTERBOX);

  LauncherSdl sdl;
  need(l, sdl.SDL_SetRenderDrawColor, "SDL_SetRenderDrawColor");
  need(l, sdl.SDL_RenderClear, "SDL_RenderClear");
  need(l, sdl.SDL_RenderFillRect, "SDL_RenderFillRect");
  need(l, sdl.SDL_RenderRect, "SDL_RenderRect");
  need(l, sdl.SDL_RenderDebugText, "SDL_RenderDebugText");
  need(l, sdl.SDL_RenderPresent, "SDL_RenderPresent");
  need(l, sdl.SDL_PollEvent, "SDL_PollEvent");
  need(l, sdl.SDL_ConvertEventToRenderCoordinates, "SDL_ConvertEventToRenderCoordinates");
  need(l, sdl.SDL_ShowOpenFolderDialog, "SDL_ShowOpenFolderDialog");
  need(l, sdl.SDL_ShowOpenFileDialog, "SDL_ShowOpenFileDialog");
  need(l, sdl.SDL_SetRenderScale, "SDL_SetRenderScale");
  need(l, sdl.SDL_OpenGamepad, "SDL_OpenGamepad");
  need(l, sdl.SDL_Delay, "SDL_Delay");
  need(l, sdl.SDL_DestroyRenderer, "SDL_DestroyRenderer");
  need(l, sdl.SDL_DestroyWindow, "SDL_DestroyWindow");
  need(l, sdl.SDL_RenderReadPixels, "SDL_RenderReadPixels");
  need(l, sdl.SDL_ConvertSurface, "SDL_ConvertSurface");
  need(l, sdl.SDL_DestroySurface, "SDL_DestroySurface");
  need(l, sdl.SDL_GetError, "SDL_GetError");
  sdl.window = window;
  sdl.renderer = renderer;
  return sdl;
}

void draw_launcher_text(const LauncherSdl& sdl, std::string_view text, uint32_t colour, float x, float y) {
  const auto r = static_cast<uint8_t>(colour), g = static_cast<uint8_t>(colour >> 8),
             b = static_cast<uint8_t>(colour >> 16);
  sdl.SDL_SetRenderDrawColor(sdl.renderer, r, g, b, 255);
  std::string ascii;
  printable_ascii(text, ascii);
  if (launcher_style().theme == LauncherTheme::Kesh) {
    sdl.SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
    sdl.SDL_RenderDebugText(sdl.renderer, x + 0.5f, y + 0.5f, ascii.c_str());
    sdl.SDL_SetRenderDrawColor(sdl.renderer, r, g, b, 255);
  }
  sdl.SDL_RenderDebugText(sdl.renderer, x, y, ascii.c_str());
}

void PickedPath::put(std::string path) {
  std::lock_guard lock(mutex_);
  path_ = std::move(path);
}

std::optional<std::string> PickedPath::take() {
  std::lock_guard lock(mutex_);
  std::optional<std::string> out = std::move(path_);
  path_.reset();
  return out;
}

PickedPath& picked_game_path() {
  static PickedPath* slot = new PickedPath;
  return *slot;
}

PickedPath& picked_patch_path() {
  static PickedPath* slot = new PickedPath;
  return *slot;
}

PickedPath& picked_language_disc() {
  static PickedPath* slot = new PickedPath;
  return *slot;
}

PickedPath& dialog_failure() {
  static PickedPath* slot = new PickedPath;
  return *slot;
}

namespace {

// No list at all is SDL's answer when the dialog couldn't open (no portal, no dialog program);
// its error is on the thread that calls back.
void note_dialog_failure(void* userdata) {
  const auto get_error = reinterpret_cast<decltype(&::SDL_GetError)>(userdata);
  const char* error = get_error ? get_error() : nullptr;
  dialog_failure().put(error ? lossy_utf8(error) : std::string());
}

}  // namespace

void on_game_path_picked(void* userdata, const char* const* files, int) {
  if (!files) return note_dialog_failure(userdata);
  if (!files[0]) return;
  picked_game_path().put(lossy_utf8(files[0]));
}

void on_patch_path_picked(void* userdata, const char* const* files, int) {
  if (!files) return note_dialog_failure(userdata);
  if (!files[0]) return;
  picked_patch_path().put(lossy_utf8(files[0]));
}

}  // namespace recomp
