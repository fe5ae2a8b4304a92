#pragma once
// The launcher window and its picture for scripted runs.
#include <optional>
#include <string>
#include <string_view>

#include "runtime/src/host/launcher/settings.h"
#include "runtime/src/host/video/video_state.h"
#include "runtime/src/loader/game_description.h"

namespace recomp {

enum class LauncherResult { Start, Quit, NoWindow };

// Start: settings hold the player's choices, saved; NoWindow: they stay as given; Quit: unused.
LauncherResult launcher_loop(const GameDescription& description, LauncherSettings& settings);
void launcher_picture(const GameDescription& description, const LauncherSettings& settings);

// The same over a given SDL3 (none: no SDL3 at all).
LauncherResult launcher_loop_with(const GameDescription& description, LauncherSettings& settings,
                                  const std::optional<SdlLookup>& lookup);
void launcher_picture_with(const GameDescription& description, const LauncherSettings& settings,
                           const std::optional<SdlLookup>& lookup);
// The picture's name from the first "launcher:<name>" step of a script.
std::optional<std::string> launcher_picture_name(std::string_view script);

}  // namespace recomp
