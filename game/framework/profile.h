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

  static constexpr fw::MathProfile kMath{
      .wrap_angle_to_360 = 0x110dd540,
      .wrap_angle_to_half_turn = 0x110dd570,
      .wrap_angle_to_half_turn_single = 0x110dd7e0,
      .wrapped_angle_between = 0x110dd5a0,
      .wrapped_angle_gap = 0x110dd4a0,
      .euler_gap3 = 0x110dd4f0,
      .interpolate_angle = 0x110dd400,
      .wrap_angle_near_reference = 0x110dd450,
      .direction_to_euler = 0x110dd1c0,
      .direction_to_heading = 0x110dd2d0,
      .euler_to_axis_vectors = 0x110ddca0,
      .euler_to_direction_vectors = 0x110dddd0,
      .mat3_to_euler = 0x110dd940,
      .mat3_to_quaternion = 0x110dda40,
      .euler_to_quaternion = 0x110ddb60,
      .vec3_magnitude = 0x110dd770,
      .vec3_make_unit = 0x110dd670,
      .vec3_unit_into = 0x110dd6c0,
      .vec3_cross = 0x110dd730,
      .vec3_distance_between = 0x110dd7a0,
      .vec3_perpendicular = 0x110ddf20,
      .vec3_project_onto_plane = 0x110dd350,
      .float_absolute = 0x110dd3e0,
      .direction_to_table_index = 0x110dcfb0,
      .vec3_rotate_about_axis = 0x110dd010,
      .mat3_apply_to_vec3 = 0x110dd8e0,
      .mat3_product = 0x110ddbb0,
      .mat3_copy = 0x110dda00,
      .reset_bounds = 0x110dd5c0,
      .extend_bounds_by_point = 0x110dd5f0,
      .rotate_bounds = 0x110dd810,
      .direction_table = kDirectionTable,
      // Both conversions keep their sines and cosines in one block.
      .axis_scratch = fw::scratch_block(kAngleSines),
      .direction_scratch = fw::scratch_block(kAngleSines),
      .to_radians = fw::double_at(kAngleToRadians),
      // Separates |s| = 1 from every other single-precision sine.
      .pitch_threshold = fw::value_of(1e-6),
  };

  // Every framework native of this module (framework.cpp).
  static std::vector<DispatchEntry> entries();
};

}  // namespace recomp::game
