#pragma once
// Bodies of tokenizer.h, included only where a module instantiates them.
#include "modules/framework/tokenizer.h"

namespace recomp::fw {

template <class P>
std::vector<DispatchEntry> Tokenizer<P>::entries() {
  std::vector<DispatchEntry> out;
  return out;
}

}  // namespace recomp::fw
