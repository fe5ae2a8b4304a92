#pragma once
// DirectPlay, Winsock, DrawDib and the common controls: just enough for the game to take its
// road for a missing service. Only DrawDibDraw does real work.
#include <string_view>

#include "runtime/src/host/mod/import_binding.h"

namespace recomp {

GuestApiHandler resolve_dplayx(std::string_view name);
GuestApiHandler resolve_wsock32(std::string_view name);
GuestApiHandler resolve_msvfw32(std::string_view name);
GuestApiHandler resolve_comctl32(std::string_view name);

}  // namespace recomp
