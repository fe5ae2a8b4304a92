#pragma once
// The formatter of wsprintfA and wvsprintfA.
#include <cstdint>
#include <string>
#include <string_view>

namespace recomp {

struct CpuContext;

// Windows writes at most 1,024 bytes, the NUL included; guests size their buffers for that.
inline constexpr size_t kWsprintfLimit = 1023;

// Formats `format` (guest bytes) with the 32-bit argument words that start at guest address
// `args`. Answers at most kWsprintfLimit bytes, without the NUL.
std::string format_wsprintf(const CpuContext& c, std::string_view format, uint32_t args);

}  // namespace recomp
