#pragma once
// Zip archives held in memory: list members by base name, extract one by base name.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "disc/src/result.h"

namespace recomp {

// Base names of the members in archive order (folders left out), Latin-1 names as UTF-8.
Result<std::vector<std::string>> zip_list(std::span<const uint8_t> archive);

// The first member whose base name matches (ASCII case folded), or nothing when none does.
Result<std::optional<std::vector<uint8_t>>> zip_extract(std::span<const uint8_t> archive, std::string_view wanted,
                                                        uint64_t size_limit);

}  // namespace recomp
