#pragma once
// Directory searches: one complete, sorted snapshot per search, handed out entry by entry.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/src/host/mod/runtime_state.h"

namespace recomp {

// "?" one byte, "*" any run, other bytes equal with ASCII letter case ignored; linear time.
bool match_wildcard(std::string_view pattern, std::string_view name);

// The entries of a host folder whose names match the pattern ("*.*" is "*"), each with its own
// status (a link isn't followed), sorted by name bytes, files before folders, then size. None
// when the folder can't be listed.
std::optional<std::vector<FoundEntry>> snapshot_folder(const std::string& host_folder, std::string_view pattern);

}  // namespace recomp

namespace recomp::kernel32 {

uint32_t FindFirstFileA(CpuContext& c, uint32_t name, uint32_t data);
uint32_t FindNextFileA(CpuContext& c, uint32_t search, uint32_t data);
uint32_t FindClose(CpuContext& c, uint32_t search);

}  // namespace recomp::kernel32
