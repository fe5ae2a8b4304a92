#include "runtime/src/host/mod/com_object.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/mod/guest_heap.h"

namespace recomp {

uint32_t make_com_object(CpuContext& c, std::string_view interface_name, uint32_t slots,
                         std::span<const ComSlotEntry> entries) {
  const uint64_t bytes = 4ull * slots;
  if (bytes > 0xFFFFFFFFu) stop("a method table of " + std::to_string(slots) + " slots doesn't fit the game's heap");
  const uint32_t table = guest_heap_alloc(c, static_cast<uint32_t>(bytes));
  if (slots == 0) return table;
  uint8_t* words = guest_span(c, table, bytes);
  for (uint32_t k = 0; k < slots; ++k) {
    const uint32_t offset = 4 * k;
    GuestApiHandler handler = nullptr;
    for (const ComSlotEntry& e : entries) {
      if (e.offset == offset) {
        handler = e.handler;
        break;
      }
    }
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, " method 0x%x", offset);
    c.thunks.push_back(ImportThunk{std::string(interface_name) + suffix, handler});
    const uint32_t address = kThunkBase + static_cast<uint32_t>(c.thunks.size() - 1);
    std::memcpy(words + offset, &address, 4);
  }
  return table;
}

}  // namespace recomp
