#pragma once
// Reading one module file of the game folder and placing it at its guest base.
#include <string_view>

#include "runtime/src/loader/game_description.h"
#include "runtime/src/pe/pe_image.h"

namespace recomp {

// Stops the run with "{file} is missing from {folder}", "a game file can't be read" or "a game
// file isn't a 32-bit Windows program".
LoadedModule load_module_file(const ModuleSpec& module, std::string_view folder);

}  // namespace recomp
