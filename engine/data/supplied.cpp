#include "engine/data/supplied.h"

#include <cstring>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/mod/guest_heap.h"
#include "runtime/src/host/mod/runtime_state.h"

namespace recomp::engine {

uint32_t write_supplied_data(CpuContext& c) {
  uint32_t& block = c.runtime->engine_data;
  if (block != 0) return block;
  constexpr uint32_t size = kSuppliedOffsets[kSuppliedCount];
  const uint32_t at = guest_heap_alloc(c, size);
  uint8_t* bytes = guest_span(c, at, size);
  std::memset(bytes, 0, size);
  for (uint32_t i = 0; i < kSuppliedCount; ++i) {
    const std::string_view b = datum(static_cast<Supplied>(i)).bytes;
    if (!b.empty()) std::memcpy(bytes + kSuppliedOffsets[i], b.data(), b.size());
  }
  block = at;
  return block;
}

uint32_t supplied(CpuContext& c, Supplied item) {
  return write_supplied_data(c) + kSuppliedOffsets[static_cast<uint32_t>(item)];
}

}  // namespace recomp::engine
