#pragma once
// What a path picked in the launcher stands for, and where its dialogs open.
#include <string>
#include <string_view>
#include <vector>

#include "runtime/src/loader/game_description.h"

namespace recomp {

// The folder a dialog opens at, ending in "/"; "" when the text can't be passed to SDL.
std::string dialog_start_location(std::string_view path);
std::string game_location_of_pick(const GameDescription& description, const std::string& pick);
std::string folder_of_pick(const std::string& pick);
// "" (as installed) first, then the language codes on the disc; the last disc's answer is kept.
std::vector<std::string> disc_language_choices(const std::string& disc);

}  // namespace recomp
