#pragma once
// The client game's timed beam records and its entity beams.
#include <vector>

#include "cgame/framework/profile.h"

namespace recomp::cgame {

std::vector<DispatchEntry> beam_entries();

}  // namespace recomp::cgame
