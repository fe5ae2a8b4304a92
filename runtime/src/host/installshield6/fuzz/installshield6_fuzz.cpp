// The first half of the input is the header, the second half the cabinet.
#include <cstdint>

#include "runtime/src/host/installshield6/installshield6.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t half = size / 2;
  auto setup = recomp::parse_installshield6(std::span<const uint8_t>(data, half));
  if (!setup) return 0;
  for (const auto& file : setup->files) {
    auto bytes = recomp::extract_installshield6_file(file, std::span<const uint8_t>(data + half, size - half));
    if (bytes && bytes->size() != file.expanded_size) __builtin_trap();
  }
  return 0;
}
