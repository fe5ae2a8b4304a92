#pragma once
// Every native of the engine module, folder by folder.
#include <cstddef>  // dispatch_map.h uses size_t without including it
#include <vector>

#include "runtime/src/cpu/dispatch_map.h"

namespace recomp::engine {

std::vector<DispatchEntry> engine_entries();

}  // namespace recomp::engine
