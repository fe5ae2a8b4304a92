#pragma once
// Bodies of string.h, included only where a module instantiates them.
#include "modules/framework/string.h"

namespace recomp::fw {

template <class P>
std::vector<DispatchEntry> Strings<P>::entries() {
  std::vector<DispatchEntry> out;
  return out;
}

}  // namespace recomp::fw
