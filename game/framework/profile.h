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

  static constexpr fw::TextProfile kText{
      .compare_no_case_n = 0x110de6f0,
      .compare_no_case = 0x110de790,
      .format_to_static = 0x110de100,
      .format_string = 0x110de7b0,
      .copy_bounded = 0x110de6a0,
      .copy_name_without_extension = 0x110de0c0,
      .find_value = 0x110de840,
      .find_short_name_index = 0x110ddfa0,
      .lookup_short_name = 0x110de000,
      .find_named_index = 0x110de030,
      .named_table_entry = 0x110de090,
      .empty_text = kEmptyText,
      .format_buffers = {kStaticFormatBufferA, kStaticFormatBufferB},
      .format_counter = kStaticFormatCounter,
      .value_buffers = {kKeyValueBufferA, kKeyValueBufferB},
      .value_selector = kKeyValueSelector,
      .short_names = {kShortNameTable, 16},
      .named = {kNamedTable, 26},
      .report_error = 0x11084b10,  // ReportModuleError
      .report_error_name = "ReportModuleError",
      .print_warning = 0x11084b60,  // ReportEngineError: developer output
      .copy_null_source_text = kCopyNullSourceText,
      .copy_size_below_one_text = kCopySizeBelowOneText,
      .format_too_long_text = kFormatTooLongText,
      .key_text_too_long_text = 0,  // its place in the image is not known
  };

  static constexpr fw::TokenizerProfile kTokenizer{
      .text_tokenizer = 0x110de150,
      .read_text_token = 0x110de680,
      .parse_text_token = 0x110de3c0,
      .skip_text_blanks = 0x110de630,
      .token_buffer = kTokenBuffer,
      .empty_text = kEmptyText,
  };

  static constexpr fw::MathProfile kMath{};

  // Every framework native of this module (framework.cpp).
  static std::vector<DispatchEntry> entries();
};

}  // namespace recomp::game
