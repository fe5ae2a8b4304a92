#pragma once
// Text between the guest and the host. Host text is UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

namespace recomp {

struct CpuContext;

// The 8-bit string at address, each byte the character of that code (Latin-1 to UTF-8).
// Address 0 gives "".
std::string read_guest_string(const CpuContext& c, uint32_t address);
// The same string's raw bytes (paths, file data).
std::string read_guest_bytes(const CpuContext& c, uint32_t address);
// The UTF-16 string at address; each surrogate unit becomes "?". Address 0 gives "".
std::string read_guest_wide_string(const CpuContext& c, uint32_t address);
// One unit per character, then a 0 unit. Characters above U+FFFF and invalid UTF-8 become "?".
void write_guest_wide_string(CpuContext& c, uint32_t address, std::string_view text);
// The bytes as given, then a 0 byte.
void write_guest_string(CpuContext& c, uint32_t address, std::string_view bytes);

}  // namespace recomp
