#pragma once
// The kernel32.dll the three modules import.
#include <string_view>

#include "runtime/src/host/mod/import_binding.h"

namespace recomp {

// The handler of a kernel32 name: exact and case-sensitive; none for a name not served.
GuestApiHandler resolve_kernel32(std::string_view name);

}  // namespace recomp
