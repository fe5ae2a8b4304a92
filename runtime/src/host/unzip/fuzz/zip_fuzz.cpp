#include <cstdint>

#include "runtime/src/host/unzip/zip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> archive(data, size);
  auto names = recomp::zip_list(archive);
  if (!names) return 0;
  for (const auto& name : *names) {
    auto bytes = recomp::zip_extract(archive, name, 1 << 24);
    // Lookup compares the archive's raw bytes: a listed ASCII name is always found.
    bool ascii = true;
    for (unsigned char c : name) ascii = ascii && c < 0x80;
    if (ascii && bytes && !bytes->has_value()) __builtin_trap();
  }
  return 0;
}
