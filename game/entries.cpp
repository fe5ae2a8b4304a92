#include "game/entries.h"

#include "game/framework/profile.h"

namespace recomp::game {

std::vector<DispatchEntry> game_entries() {
  std::vector<DispatchEntry> out;
  fw::append(out, GameFw::entries());
  return out;
}

}  // namespace recomp::game
