#pragma once
// Drawing the launcher's Main and Advanced screens and its hotkeys screen.
#include <SDL3/SDL_events.h>

#include <atomic>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "runtime/src/host/launcher/game_status.h"
#include "runtime/src/host/launcher/launcher_rows.h"
#include "runtime/src/host/launcher/launcher_sdl.h"
#include "runtime/src/host/launcher/settings.h"
#include "runtime/src/loader/game_description.h"

namespace recomp {

// Set while the picture for a scripted run is drawn: frames are drawn but not presented.
extern std::atomic<bool> LAUNCHER_PICTURE_MODE;

// The two footer lines when no warning is shown.
TwoLines footer_hints(const GameDescription& description, const LauncherSettings& settings,
                      const GameFilesStatus& status, bool advanced);

// One whole frame of the rows the loop keeps (rebuilding them per frame would hash the game's
// modules sixty times a second).
void draw_main_screen(const LauncherSdl& sdl, const GameDescription& description, const LauncherSettings& settings,
                      const GameFilesStatus& status, const std::optional<LauncherWarning>& warning,
                      std::span<const LauncherRow> rows, size_t selection, bool advanced);

// The hotkeys screen's state and its answer to one event.
struct HotkeysScreen {
  size_t selection = 0;
  bool capture = false;
};
// True when the event leaves the screen.
bool hotkeys_screen_event(HotkeysScreen& screen, const SDL_Event& event);
void draw_hotkeys_screen(const LauncherSdl& sdl, const GameDescription& description, const HotkeysScreen& screen);
// Runs the screen until the player leaves it.
void run_hotkeys_screen(const LauncherSdl& sdl, const GameDescription& description);

}  // namespace recomp
