#pragma once
// The launcher window and its picture for scripted runs.
#include "runtime/src/host/launcher/settings.h"
#include "runtime/src/loader/game_description.h"

namespace recomp {

enum class LauncherResult { Start, Quit, NoWindow };

// Start: settings hold the player's choices; NoWindow: they stay as given; Quit: unused.
LauncherResult launcher_loop(const GameDescription& description, LauncherSettings& settings);
void launcher_picture(const GameDescription& description, const LauncherSettings& settings);

}  // namespace recomp
