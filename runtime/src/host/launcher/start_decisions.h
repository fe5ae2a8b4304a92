#pragma once
// Whether a launcher may be shown, whether it is skipped, and the hotkeys and setup line at start.
#include <span>
#include <string>

#include "runtime/src/host/launcher/settings.h"
#include "runtime/src/loader/game_description.h"

namespace recomp {

// The hotkey lines of the settings file, at every start.
void load_start_settings(const GameDescription& description);
bool launcher_wanted(std::span<const std::string> arguments);
// Reads the settings file into settings; true when the launcher is skipped.
bool launcher_skip_decision(const GameDescription& description, std::span<const std::string> arguments,
                            LauncherSettings& settings);
void log_chosen_setup(std::span<const RendererChoice> renderers, const LauncherSettings& settings);

// A positional argument: shorter than 2 bytes or not beginning with "--".
bool is_positional_argument(const std::string& argument);

}  // namespace recomp
