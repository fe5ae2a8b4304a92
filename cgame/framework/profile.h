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

  static constexpr fw::ByteOrderProfile kByteOrder{.to_little_endian16 = 0x12032890,
                                                   .swap16 = 0x120328b0,
                                                   .keep16 = 0x120328f0,
                                                   .swap16_wide = 0x12032900,
                                                   .swap32 = 0x12032950,
                                                   .keep32 = 0x120329d0,
                                                   .swap_float = 0x120329e0,
                                                   .keep_float = 0x12032a10,
                                                   .init = 0x12032a20,
                                                   .table = kByteOrderTable,
                                                   .big_endian_flag = kHostBigEndianFlag};

  // Every framework native of this module (framework.cpp).
  static std::vector<DispatchEntry> entries();
};

}  // namespace recomp::cgame
