#pragma once
// Every native of the game module, folder by folder.
#include <cstddef>  // dispatch_map.h uses size_t without including it
#include <vector>

#include "runtime/src/cpu/dispatch_map.h"

namespace recomp::game {

std::vector<DispatchEntry> game_entries();

}  // namespace recomp::game
