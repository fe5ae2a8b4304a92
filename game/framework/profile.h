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
