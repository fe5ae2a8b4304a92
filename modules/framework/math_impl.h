#pragma once
// Bodies of math.h, included only where a module instantiates them.
#include "modules/framework/math.h"

namespace recomp::fw {

template <class P>
std::vector<DispatchEntry> Maths<P>::entries() {
  std::vector<DispatchEntry> out;
  return out;
}

}  // namespace recomp::fw
