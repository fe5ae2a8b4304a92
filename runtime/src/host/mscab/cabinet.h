#pragma once
// Microsoft cabinets (stored and MSZIP folders), found anywhere in a buffer.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace recomp {

struct CabinetFile {
  std::string name;  // after the last "/" or "\", Latin-1 as UTF-8
  std::vector<uint8_t> bytes;
};

// Files, a message, or the answer that the buffer holds no cabinet.
struct CabinetOutcome {
  enum class Kind { Files, Message, NoCabinet };
  Kind kind = Kind::NoCabinet;
  std::vector<CabinetFile> files;
  std::string message;
};

CabinetOutcome read_cabinet(std::span<const uint8_t> buffer);

}  // namespace recomp
