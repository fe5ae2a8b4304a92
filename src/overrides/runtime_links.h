#pragma once
// The module natives that the overrides displaced, and how an override calls its own.
#include <cstdint>

#include "runtime/src/cpu/cpu.h"
#include "runtime/src/loader/game_description.h"

namespace recomp::overrides {

// The merged dispatch whose displaced natives the overrides call. The game description hands
// its own over before any guest code runs; tests hand over theirs. It must outlive the calls.
void use_merged_dispatch(const MergedDispatch& merged);

// Runs the native that the override at address displaced, with the context as it stands (the
// return address at ESP is the override's own). No native there is the dispatcher's stop.
void call_replaced(CpuContext& c, uint32_t address);

}  // namespace recomp::overrides
