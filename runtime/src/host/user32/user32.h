#pragma once
// The user32.dll and gdi32.dll names the runtime serves.
#include <cstdint>
#include <string_view>

#include "runtime/src/host/mod/import_binding.h"

namespace recomp {

// 77 names: the window model and the other user32 services.
GuestApiHandler resolve_user32(std::string_view name);
// 20 names; the GL names of gdi32.dll are asked first, elsewhere.
GuestApiHandler resolve_gdi32(std::string_view name);

// The scan code of a character on the US keyboard, 0x20000 added for capitals; 0xFFFFFFFF
// for a character on no key row.
uint32_t oem_key_scan(uint8_t character);

// ShowCursor's process-wide display counter.
int32_t cursor_display_count();

}  // namespace recomp
