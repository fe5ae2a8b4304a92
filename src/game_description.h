#pragma once
// This game's description, handed to start-up by main.
#include <cstdint>

#include "runtime/src/loader/game_description.h"

namespace game {

const recomp::GameDescription& description();

// The module lists joined with the overrides; the check test reads its duplicates.
const recomp::MergedDispatch& merged_dispatch();

// The module's own native at an overridden address: what the override calls inside.
recomp::GuestFn replaced_body(uint64_t address);

}  // namespace game
