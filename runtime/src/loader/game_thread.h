#pragma once
// The game thread's body: from the module files to the engine's entry point and back.
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/src/host/mod/import_binding.h"
#include "runtime/src/loader/game_description.h"

namespace recomp {

// Returns when the guest's entry point returns; any failure before is a stop. switch_flags and
// option_values follow the description's switches and options by index. lookup serves the
// imports (tests pass their own).
void run_game(const GameDescription& description, std::string_view folder, const std::vector<bool>& switch_flags,
              const std::vector<uint64_t>& option_values, std::string_view command_line,
              const ImportLookup& lookup);
void run_game(const GameDescription& description, std::string_view folder, const std::vector<bool>& switch_flags,
              const std::vector<uint64_t>& option_values, std::string_view command_line);

// The address read from an "errors:" script step: hexadecimal digits with an optional leading
// "+", within 32 bits; none otherwise.
std::optional<uint32_t> parse_watched_function(std::string_view text);

}  // namespace recomp
