#pragma once
// Method tables of the COM objects served to the guest (DirectDraw, DirectInput, DirectSound,
// DirectPlay): slot k holds the address of a thunk whose handler serves method k.
#include <cstdint>
#include <span>
#include <string_view>

#include "runtime/src/host/mod/import_binding.h"

namespace recomp {

struct ComSlotEntry {
  uint32_t offset;       // byte offset of the slot, 4k
  uint32_t stack_words;  // the method's argument words including the object pointer
  GuestApiHandler handler;
};

// Builds an n-slot table on the guest heap and returns its address. Every call appends n new
// thunks ("IDirectInput method 0xc"), so serving code builds each table once and keeps it.
uint32_t make_com_object(CpuContext& c, std::string_view interface_name, uint32_t slots,
                         std::span<const ComSlotEntry> entries);

}  // namespace recomp
