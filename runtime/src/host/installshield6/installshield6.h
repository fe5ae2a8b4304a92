#pragma once
// InstallShield 6 setups: the file list of data1.hdr and one file's bytes out of its cabinet.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "disc/src/result.h"

namespace recomp {

struct InstallShield6File {
  std::string name;  // Latin-1 bytes as UTF-8
  uint64_t expanded_size = 0;
  uint64_t compressed_size = 0;
  uint64_t data_offset = 0;
  uint16_t volume = 0;
  uint16_t flags = 0;
};

inline constexpr uint16_t kIs6Split = 0x0001;
inline constexpr uint16_t kIs6Obfuscated = 0x0002;
inline constexpr uint16_t kIs6Compressed = 0x0004;
inline constexpr uint16_t kIs6Invalid = 0x0008;

struct InstallShield6Setup {
  std::vector<InstallShield6File> files;
};

Result<InstallShield6Setup> parse_installshield6(std::span<const uint8_t> header);
// First entry whose name matches, ASCII letters folded.
std::optional<InstallShield6File> find_setup_file(const InstallShield6Setup& setup, std::string_view name);
// The cabinet bytes are the whole cabinet file named by the entry's volume.
Result<std::vector<uint8_t>> extract_installshield6_file(const InstallShield6File& file,
                                                         std::span<const uint8_t> cabinet);

Result<uint32_t> read_setup_u32(std::span<const uint8_t> header, uint64_t offset);
Result<std::string> read_setup_name(std::span<const uint8_t> header, uint64_t offset);

}  // namespace recomp
