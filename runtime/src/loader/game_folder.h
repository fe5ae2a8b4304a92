#pragma once
// Where the game is when no argument names its folder.
#include <filesystem>
#include <optional>
#include <string>

#include "runtime/src/loader/game_description.h"

namespace recomp {

// The folder of the running executable (/proc/self/exe resolves links).
std::optional<std::filesystem::path> executable_folder();

// The first of "game", {executable folder}/game, {base folder}/game, "." and the executable
// folder that holds the first module's file; "game" when none does. base_folder is the XDG data
// folder or the folder beside the program.
std::string find_game_folder(const GameDescription& description, const std::optional<std::filesystem::path>& base_folder);

}  // namespace recomp
