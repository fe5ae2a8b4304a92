#pragma once
// Stack-word views used by the watched-call diagnostics.
#include <cstdint>
#include <string>
#include <vector>

namespace recomp {

struct CpuContext;

// The words at address + 4k for k in [first, end), each in lower-case hex without prefix.
std::vector<std::string> format_stack_words(const CpuContext& c, uint32_t address, uint32_t first, uint32_t end);

// The words at address + 4k for k in [first, last] that look like guest pointers
// (0x400000 <= w < 0x70000000), in order.
std::vector<uint32_t> scan_guest_backtrace(const CpuContext& c, uint32_t address, uint32_t first, uint32_t last);

// Each word read as a 32-bit float with three decimals, joined by ", ".
std::string format_guest_floats(const uint32_t* words, size_t count);

}  // namespace recomp
