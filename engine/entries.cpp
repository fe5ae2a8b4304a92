#include "engine/entries.h"

#include "engine/framework/profile.h"

namespace recomp::engine {

std::vector<DispatchEntry> engine_entries() {
  std::vector<DispatchEntry> out;
  fw::append(out, EngineFw::entries());
  return out;
}

}  // namespace recomp::engine
