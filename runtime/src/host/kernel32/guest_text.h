#pragma once
// Guest text in and out of kernel32 handlers; every write goes through guest_span.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/src/cpu/guest.h"

namespace recomp::kernel32 {

// The bytes and a terminating 0 at address; a range past the top of guest memory stops.
inline void put_guest_text(CpuContext& c, uint32_t address, std::string_view bytes) {
  uint8_t* out = guest_span(c, address, uint64_t{bytes.size()} + 1);
  std::memcpy(out, bytes.data(), bytes.size());
  out[bytes.size()] = 0;
}

// Host text (UTF-8) as 8-bit guest text: one byte per character, the low 8 bits of its code.
std::string to_guest_bytes(std::string_view utf8);

// The number of bytes before the first 0 at address, never past the top of guest memory.
uint32_t guest_text_length(const CpuContext& c, uint32_t address);

}  // namespace recomp::kernel32
