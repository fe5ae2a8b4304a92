#pragma once
// The game module's copy of the object framework: where each shared routine and its data lie.
#include <cstdint>
#include <vector>

#include "game/globals.h"
#include "modules/crt/profile.h"
#include "modules/framework/string.h"
#include "modules/framework/text.h"
#include "modules/framework/tokenizer.h"
#include "modules/framework/math.h"

namespace recomp::game {

struct GameFw {
  using Crt = crt::GameCrt;
  static constexpr const char* kName = Crt::kProfile.name;
  static constexpr uint32_t kServiceTable = kEngineImports;

  static constexpr fw::StringProfile kString{};

  static constexpr fw::TextProfile kText{};

  static constexpr fw::TokenizerProfile kTokenizer{};

  static constexpr fw::MathProfile kMath{};

  // Every framework native of this module (framework.cpp).
  static std::vector<DispatchEntry> entries();
};

}  // namespace recomp::game
