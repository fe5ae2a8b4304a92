#include "cgame/framework/beams.h"

namespace recomp::cgame {

std::vector<DispatchEntry> beam_entries() {
  std::vector<DispatchEntry> out;
  return out;
}

}  // namespace recomp::cgame
