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

  static constexpr fw::TextProfile kText{
      .compare_no_case_n = 0x12032e50,
      .compare_no_case = 0x12032ef0,
      .format_to_static = 0x12032af0,
      .format_string = 0x12032f10,
      .copy_bounded = 0x12032e00,
      .find_value = 0x12032fa0,
      .empty_text = kEmptyText,
      .format_buffers = {kStaticFormatBufferA, kStaticFormatBufferB},
      .format_counter = kStaticFormatCounter,
      .value_buffers = {kKeyValueBufferA, kKeyValueBufferB},
      .value_selector = kKeyValueSelector,
      .report_error = 0x12022640,  // ClientReportError
      .report_error_name = "ClientReportError",
      .print_warning = 0x12022680,  // ClientPrint
      .copy_null_source_text = kCopyNullSourceText,
      .copy_size_below_one_text = kCopySizeBelowOneText,
      .format_too_long_text = kFormatTooLongText,
      .key_text_too_long_text = kKeyTextTooLongText,
  };

  static constexpr fw::TokenizerProfile kTokenizer{
      .parse_text_token = 0x12032b40,
      .skip_text_blanks = 0x12032db0,  // SkipTextWhiteSpace
      .token_buffer = kTokenBuffer,
      .empty_text = kEmptyText,
  };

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
