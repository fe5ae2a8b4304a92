#pragma once
// The text tokenizers, written once for every module copy that has them.
#include <array>
#include <cstdint>
#include <vector>

#include "modules/framework/module.h"

namespace recomp::fw {

// Where one module keeps its copy (P::kTokenizer); an address of 0: this copy has no such routine.
struct TokenizerProfile {
  // Every routine address above, checked against the module's code at compile time.
  constexpr std::array<uint32_t, 0> routines() const { return {}; }
};

template <class P>
struct Tokenizer {
  static_assert(all_in_code<typename P::Crt>(P::kTokenizer), "a routine address lies outside the module's code");
  static std::vector<DispatchEntry> entries();
};

}  // namespace recomp::fw
