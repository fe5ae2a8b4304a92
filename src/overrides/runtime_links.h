#pragma once
// What the overrides need from the runtime: the module natives they displaced, and the
// launcher's chosen option indices.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/src/cpu/cpu.h"
#include "runtime/src/loader/game_description.h"

namespace recomp::overrides {

// The merged dispatch whose displaced natives the overrides call. The game description hands
// its own over before any guest code runs; tests hand over theirs. It must outlive the calls.
void use_merged_dispatch(const MergedDispatch& merged);

// Runs the native that the override at address displaced, with the context as it stands (the
// return address at ESP is the override's own). No native there is the dispatcher's stop.
void call_replaced(CpuContext& c, uint32_t address);

// Stand-in until the runtime state keeps the launcher's choices: the chosen index of the
// option with exactly this key, or none.
std::optional<uint64_t> option_value(const CpuContext& c, std::string_view key);
void set_option_values(std::vector<std::pair<std::string, uint64_t>> values);

}  // namespace recomp::overrides
