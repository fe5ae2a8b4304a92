#pragma once
// The dispatch entries of each module's C runtime, bound at the addresses of its profile.
#include <vector>

#include <cstddef>  // dispatch_map.h uses size_t without including it

#include "runtime/src/cpu/dispatch_map.h"

namespace recomp::crt {

std::vector<DispatchEntry> engine_crt_entries();
std::vector<DispatchEntry> game_crt_entries();
std::vector<DispatchEntry> cgame_crt_entries();

}  // namespace recomp::crt
