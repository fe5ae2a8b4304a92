#include "runtime/src/cpu/stack_words.h"

#include <bit>
#include <cstdio>

#include "runtime/src/cpu/guest.h"

namespace recomp {

std::vector<std::string> format_stack_words(const CpuContext& c, uint32_t address, uint32_t first, uint32_t end) {
  std::vector<std::string> out;
  for (uint32_t k = first; k < end; ++k) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", r32(c, address + 4 * k));
    out.emplace_back(text);
  }
  return out;
}

std::vector<uint32_t> scan_guest_backtrace(const CpuContext& c, uint32_t address, uint32_t first, uint32_t last) {
  std::vector<uint32_t> out;
  for (uint64_t k = first; k <= last; ++k) {
    const uint32_t w = r32(c, address + 4 * static_cast<uint32_t>(k));
    if (w >= 0x400000 && w < 0x70000000) out.push_back(w);
  }
  return out;
}

std::string format_guest_floats(const uint32_t* words, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(std::bit_cast<float>(words[i])));
    if (i) out += ", ";
    out += text;
  }
  return out;
}

}  // namespace recomp
