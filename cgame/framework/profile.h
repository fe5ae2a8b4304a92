#pragma once
// The cgame module's copy of the object framework: where each shared routine and its data lie.
#include <cstdint>
#include <vector>

#include "cgame/globals.h"
#include "modules/crt/profile.h"
#include "modules/framework/string.h"
#include "modules/framework/text.h"
#include "modules/framework/tokenizer.h"
#include "modules/framework/math.h"
#include "modules/framework/byteorder.h"

namespace recomp::cgame {

struct CgameFw {
  using Crt = crt::CgameCrt;
  static constexpr const char* kName = Crt::kProfile.name;
  static constexpr uint32_t kServiceTable = kClientGameImports;

  static constexpr fw::StringProfile kString{};

  static constexpr fw::TextProfile kText{};

  static constexpr fw::TokenizerProfile kTokenizer{};

  static constexpr fw::MathProfile kMath{};

  static constexpr fw::ByteOrderProfile kByteOrder{};

  // Every framework native of this module (framework.cpp).
  static std::vector<DispatchEntry> entries();
};

}  // namespace recomp::cgame
