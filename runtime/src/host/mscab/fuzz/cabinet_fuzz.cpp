#include <cstdint>

#include "runtime/src/host/mscab/cabinet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto outcome = recomp::read_cabinet(std::span<const uint8_t>(data, size));
  uint64_t total = 0;
  for (const auto& f : outcome.files) total += f.bytes.size();
  if (total > 67108864) __builtin_trap();
  return 0;
}
