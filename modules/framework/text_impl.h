#pragma once
// Bodies of text.h, included only where a module instantiates them.
#include "modules/framework/text.h"

namespace recomp::fw {

template <class P>
std::vector<DispatchEntry> Text<P>::entries() {
  std::vector<DispatchEntry> out;
  return out;
}

}  // namespace recomp::fw
