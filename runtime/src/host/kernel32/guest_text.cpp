#include "runtime/src/host/kernel32/guest_text.h"

#include "runtime/src/sys/guest_memory.h"

namespace recomp::kernel32 {

std::string to_guest_bytes(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const auto b0 = static_cast<uint8_t>(utf8[i]);
    uint32_t code = b0;
    size_t len = 1;
    if (b0 >= 0xF0) {
      len = 4;
      code = b0 & 0x07;
    } else if (b0 >= 0xE0) {
      len = 3;
      code = b0 & 0x0F;
    } else if (b0 >= 0xC0) {
      len = 2;
      code = b0 & 0x1F;
    }
    for (size_t k = 1; k < len && i + k < utf8.size(); ++k) code = code << 6 | (utf8[i + k] & 0x3F);
    out += static_cast<char>(code & 0xFF);
    i += len;
  }
  return out;
}

uint32_t guest_text_length(const CpuContext& c, uint32_t address) {
  uint64_t at = address;
  while (at < kGuestSpace && c.memory[at] != 0) ++at;
  return static_cast<uint32_t>(at - address);
}

}  // namespace recomp::kernel32
