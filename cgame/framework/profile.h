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

  static constexpr fw::MathProfile kMath{
      .wrap_angle_to_360 = 0x12031f10,
      .wrap_angle_to_half_turn = 0x12031f40,
      .wrapped_angle_gap = 0x12031e70,
      .euler_gap3 = 0x12031ec0,
      .interpolate_angle = 0x12031e20,
      .direction_to_euler = 0x12031c10,
      .euler_to_axis_vectors = 0x12032590,
      .euler_to_direction_vectors = 0x120326c0,
      .mat3_to_euler = 0x12032180,
      .vec3_magnitude = 0x12032070,
      .vec3_make_unit = 0x12031f70,
      .vec3_unit_into = 0x12031fc0,
      .vec3_cross = 0x12032030,
      .vec3_perpendicular = 0x12032810,
      .vec3_project_onto_plane = 0x12031d90,
      .vec3_rotate_about_axis = 0x12031a60,
      .mat3_apply_to_vec3 = 0x12032120,
      .mat3_product = 0x120324a0,
      .mat3_copy = 0x12031d50,
      .random_step = 0x12031990,
      .random_fraction = 0x120319b0,
      .random_signed_fraction = 0x120319e0,
      .direction_from_index = 0x12031a00,
      .set_identity_axis = 0x12031d20,
      .unpack_box_bounds = 0x120320a0,
      .quaternion_to_matrix = 0x12032240,
      .slerp_quaternions = 0x12032320,
      .direction_table = kDirectionTable,
      .direction_fallback = kDirectionFallback,
      .axis_scratch = {kAxisSinYaw, kAxisCosYaw, kAxisSinPitch, kAxisCosPitch, kAxisSinRoll, kAxisCosRoll},
      .direction_scratch = {kDirectionSinYaw, kDirectionCosYaw, kDirectionSinPitch, kDirectionCosPitch,
                            kDirectionSinRoll, kDirectionCosRoll},
      .zero_f = fw::float_at(kFloatZero),
      .one_f = fw::float_at(kFloatOne),
      .half = fw::double_at(kDoubleHalf),
      .one = fw::double_at(kDoubleOne),
      .minus_one = fw::double_at(kDoubleMinusOne),
      .zero = fw::double_at(kDoubleZero),
      .degrees_per_step = fw::double_at(kDegreesPerTurnStep),
      .steps_per_degree = fw::double_at(kTurnStepsPerDegree),
      .full_turn_f = fw::float_at(kFloatFullTurn),
      .half_turn_f = fw::float_at(kFloatHalfTurn),
      .minus_half_turn_f = fw::float_at(kFloatMinusHalfTurn),
      .full_turn = fw::double_at(kDoubleFullTurn),
      .half_turn = fw::double_at(kDoubleHalfTurn),
      .quarter_turn_f = fw::float_at(kFloatQuarterTurn),
      .three_quarters_f = fw::float_at(kFloatThreeQuarterTurn),
      .to_degrees = fw::double_at(kRadiansToDegrees),
      .minus_to_degrees = fw::double_at(kMinusRadiansToDegrees),
      .to_radians = fw::double_at(kDegreesToRadians),
      .rotation_factor_a = fw::double_at(kRotationFactorA),
      .rotation_factor_b = fw::double_at(kRotationFactorB),
      .pitch_threshold = fw::double_at(kLevelPitchThreshold),
      .slerp_threshold = fw::double_at(kSlerpThreshold),
      .random_scale = fw::float_at(kRandomScale),
  };

  static constexpr fw::ByteOrderProfile kByteOrder{};

  // Every framework native of this module (framework.cpp).
  static std::vector<DispatchEntry> entries();
};

}  // namespace recomp::cgame
