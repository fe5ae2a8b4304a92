#pragma once
// The game-specific overrides, one entry list that the game description merges over the module
// lists: each takes its address and calls the module native it displaced.
#include <span>

#include "runtime/src/cpu/dispatch_map.h"

namespace recomp::overrides {

std::span<const DispatchEntry> game_overrides();

}  // namespace recomp::overrides
