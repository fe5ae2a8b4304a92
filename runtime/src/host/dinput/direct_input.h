#pragma once
// DirectInput's system keyboard and mouse, answered from the runtime's key state and cursor.
#include <string_view>

#include "runtime/src/host/mod/import_binding.h"

namespace recomp {

// dinput.dll: DirectInputCreateA; none for every other name.
GuestApiHandler resolve_dinput(std::string_view name);

}  // namespace recomp
