#pragma once
// The launcher's window: SDL3 functions looked up at run time, the window and its 320 x 240
// logical renderer, the one text primitive and the dialog answers waiting for the loop.
#include <SDL3/SDL.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/src/host/video/video_state.h"
#include "runtime/src/loader/game_description.h"

namespace recomp {

struct LauncherSdl {
  decltype(&::SDL_SetRenderDrawColor) SDL_SetRenderDrawColor = nullptr;
  decltype(&::SDL_RenderClear) SDL_RenderClear = nullptr;
  decltype(&::SDL_RenderFillRect) SDL_RenderFillRect = nullptr;
  decltype(&::SDL_RenderRect) SDL_RenderRect = nullptr;
  decltype(&::SDL_RenderDebugText) SDL_RenderDebugText = nullptr;
  decltype(&::SDL_RenderPresent) SDL_RenderPresent = nullptr;
  decltype(&::SDL_PollEvent) SDL_PollEvent = nullptr;
  decltype(&::SDL_ConvertEventToRenderCoordinates) SDL_ConvertEventToRenderCoordinates = nullptr;
  decltype(&::SDL_ShowOpenFolderDialog) SDL_ShowOpenFolderDialog = nullptr;
  decltype(&::SDL_ShowOpenFileDialog) SDL_ShowOpenFileDialog = nullptr;
  decltype(&::SDL_SetRenderScale) SDL_SetRenderScale = nullptr;
  decltype(&::SDL_OpenGamepad) SDL_OpenGamepad = nullptr;
  decltype(&::SDL_Delay) SDL_Delay = nullptr;
  decltype(&::SDL_DestroyRenderer) SDL_DestroyRenderer = nullptr;
  decltype(&::SDL_DestroyWindow) SDL_DestroyWindow = nullptr;
  decltype(&::SDL_RenderReadPixels) SDL_RenderReadPixels = nullptr;
  decltype(&::SDL_ConvertSurface) SDL_ConvertSurface = nullptr;
  decltype(&::SDL_DestroySurface) SDL_DestroySurface = nullptr;
  decltype(&::SDL_GetError) SDL_GetError = nullptr;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
};

// The window's whole-number scale for a usable display area; none when the query failed.
int launcher_window_scale(std::optional<SDL_Rect> usable);
std::string launcher_window_title(const GameDescription& description);

// None when SDL3 can't be loaded or gives no window or renderer. A missing function is a stop.
std::optional<LauncherSdl> load_launcher_sdl(const GameDescription& description);
std::optional<LauncherSdl> load_launcher_sdl_with(const GameDescription& description,
                                                  const std::optional<SdlLookup>& lookup);

// One line of SDL's 8 x 8 debug font at a logical position, colour packed red | green << 8 | blue << 16.
void draw_launcher_text(const LauncherSdl& sdl, std::string_view text, uint32_t colour, float x, float y);

// A path answer waiting for the launcher loop; a newer answer replaces an untaken one.
class PickedPath {
 public:
  void put(std::string path);
  std::optional<std::string> take();

 private:
  std::mutex mutex_;
  std::optional<std::string> path_;
};

PickedPath& picked_game_path();
PickedPath& picked_patch_path();
PickedPath& picked_language_disc();
// SDL's error when a file or folder dialog couldn't open.
PickedPath& dialog_failure();

// What the launcher shows when no dialog can open.
inline constexpr std::string_view kNoFileDialog =
    "No file dialog here: drop the folder or disc image on this window, or start the program with it as its argument";

// Dialog callbacks; SDL may call them on a thread of its own. The user data is the table's
// SDL_GetError, for a dialog that couldn't open.
void on_game_path_picked(void* userdata, const char* const* files, int filter);
void on_patch_path_picked(void* userdata, const char* const* files, int filter);

}  // namespace recomp
