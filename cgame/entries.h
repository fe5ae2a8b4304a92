#pragma once
// Every native of the cgame module, folder by folder.
#include <cstddef>  // dispatch_map.h uses size_t without including it
#include <vector>

#include "runtime/src/cpu/dispatch_map.h"

namespace recomp::cgame {

std::vector<DispatchEntry> cgame_entries();

}  // namespace recomp::cgame
