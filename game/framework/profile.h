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

  static constexpr fw::StringProfile kString{
      .to_lower_text = 0x11116730,
      .to_upper_text = 0x11116760,
      .compare_no_case_n = 0x11116790,
      .compare_no_case = 0x11116800,
      .compare_n = 0x11116850,
      .compare = 0x111168a0,
      .is_number_text = 0x111168e0,
      .append_float = 0x11116a70,
      .append_number = 0x11116b10,
      .append_number_b = 0x11116bb0,
      .truncate = 0x11116c50,
      .detach = 0x11116c90,
      .reserve = 0x11116d20,
      .backslashes_to_slashes = 0x11116df0,
      .format_into_buffer = 0x11116e20,
      .concatenate_number = 0x11116940,
      .rep_release = 0x11006d80,
      .construct = 0x11001880,
      .destroy = 0x11001840,
      .assign_string = 0x110021e0,
      .assign_text = 0x110022a0,
      .append_text = 0x11001fb0,
      .append_char = 0x110027b0,
      .char_at = 0x11002150,
      .concatenate_text = 0x1100e900,
      .number_format = kStringNumberFormat,
      .number_format_b = kStringNumberFormatB,
      .float_format = kStringFloatFormat,
      .spare_char = kStringSpareChar,
      .empty_text = kEmptyText,
  };

  static constexpr fw::TextProfile kText{};

  static constexpr fw::TokenizerProfile kTokenizer{};

  static constexpr fw::MathProfile kMath{};

  // Every framework native of this module (framework.cpp).
  static std::vector<DispatchEntry> entries();
};

}  // namespace recomp::game
