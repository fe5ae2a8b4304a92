#include "cgame/entries.h"

#include "cgame/framework/profile.h"

namespace recomp::cgame {

std::vector<DispatchEntry> cgame_entries() {
  std::vector<DispatchEntry> out;
  fw::append(out, CgameFw::entries());
  return out;
}

}  // namespace recomp::cgame
