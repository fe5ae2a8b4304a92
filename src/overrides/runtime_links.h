#pragma once
// The two runtime services the overrides lean on whose real homes are still being built: the
// module natives displaced by the dispatch merge, and the launcher's chosen option indices.
// Until they land these answer from lists set here; switching is a change of this header.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/src/cpu/cpu.h"

namespace recomp::overrides {

// The module native that the override at address displaced; nullptr when there is none.
GuestFn replaced_body(uint64_t address);
// The chosen index of the launcher option with exactly this key, or none.
std::optional<uint64_t> option_value(const CpuContext& c, std::string_view key);

void set_displaced_bodies(std::vector<DispatchEntry> displaced);
void set_option_values(std::vector<std::pair<std::string, uint64_t>> values);

// Runs the displaced native at address with the context as it stands (the return address at
// ESP is the override's own). No native there is the dispatcher's stop.
void call_replaced(CpuContext& c, uint32_t address);

}  // namespace recomp::overrides
