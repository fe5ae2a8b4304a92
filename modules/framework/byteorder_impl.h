#pragma once
// Bodies of byteorder.h, included only where a module instantiates them.
#include "modules/framework/byteorder.h"

namespace recomp::fw {

template <class P>
std::vector<DispatchEntry> ByteOrder<P>::entries() {
  std::vector<DispatchEntry> out;
  return out;
}

}  // namespace recomp::fw
