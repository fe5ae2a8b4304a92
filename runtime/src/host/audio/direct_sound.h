#pragma once
// DirectSound over guest-memory buffers: the methods keep records that the mixer plays.
#include <string_view>

#include "runtime/src/host/mod/import_binding.h"

namespace recomp {

// dsound.dll: DirectSoundCreate; none for every other name.
GuestApiHandler resolve_dsound(std::string_view name);

}  // namespace recomp
