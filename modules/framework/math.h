#pragma once
// Angle, vector, matrix and quaternion maths, written once for every module copy that has them.
// Angles are in degrees; a Vec3 is three guest floats, a Mat3 nine (row-major), a quaternion
// four (x, y, z, w). Every routine is C convention: pointers are guest addresses.
#include <array>
#include <cstdint>
#include <vector>

#include "modules/framework/module.h"

namespace recomp::fw {

// A number the maths code uses: read at its address in the module's data when the copy keeps
// it there (as a float or a double), else the value the copy's code carries.
struct MathConstant {
  uint32_t address = 0;
  bool single = false;
  double value = 0;
};
constexpr MathConstant float_at(uint32_t address) { return {address, true, 0}; }
constexpr MathConstant double_at(uint32_t address) { return {address, false, 0}; }
constexpr MathConstant value_of(double value) { return {0, false, value}; }

// Where an angle conversion keeps its single-precision sines and cosines.
struct SineScratch {
  uint32_t sin_yaw, cos_yaw, sin_pitch, cos_pitch, sin_roll, cos_roll;
};
// Six consecutive floats in the order sy, cy, sp, cp, sr, cr.
constexpr SineScratch scratch_block(uint32_t at) { return {at, at + 4, at + 8, at + 12, at + 16, at + 20}; }

// Where one module keeps its copy (P::kMath); an address of 0: this copy has no such routine.
struct MathProfile {
  // Angles.
  uint32_t wrap_angle_to_360 = 0;
  uint32_t wrap_angle_to_half_turn = 0;
  uint32_t wrap_angle_to_half_turn_single = 0;  // same values as the one above
  uint32_t wrapped_angle_between = 0;
  uint32_t wrapped_angle_gap = 0;
  uint32_t euler_gap3 = 0;
  uint32_t interpolate_angle = 0;  // also WrapAngleNear
  uint32_t wrap_angle_near_reference = 0;
  uint32_t direction_to_euler = 0;
  uint32_t direction_to_heading = 0;
  uint32_t euler_to_axis_vectors = 0;
  uint32_t euler_to_direction_vectors = 0;  // also EulerToMat3
  uint32_t mat3_to_euler = 0;
  uint32_t mat3_to_quaternion = 0;
  uint32_t euler_to_quaternion = 0;
  // Vectors, matrices, bounds.
  uint32_t vec3_magnitude = 0;
  uint32_t vec3_make_unit = 0;
  uint32_t vec3_unit_into = 0;
  uint32_t vec3_cross = 0;
  uint32_t vec3_distance_between = 0;
  uint32_t vec3_perpendicular = 0;
  uint32_t vec3_project_onto_plane = 0;  // also ProjectPointOntoPlane
  uint32_t float_absolute = 0;
  uint32_t direction_to_table_index = 0;  // also DirectionToIndex
  uint32_t vec3_rotate_about_axis = 0;    // also Mat3FromAxisRotation
  uint32_t mat3_apply_to_vec3 = 0;
  uint32_t mat3_product = 0;
  uint32_t mat3_copy = 0;
  uint32_t reset_bounds = 0;  // also ClearBounds
  uint32_t extend_bounds_by_point = 0;
  uint32_t rotate_bounds = 0;
  // Random source, direction table, identity, packed boxes, quaternions.
  uint32_t random_step = 0;
  uint32_t random_fraction = 0;
  uint32_t random_signed_fraction = 0;
  uint32_t direction_from_index = 0;
  uint32_t set_identity_axis = 0;
  uint32_t unpack_box_bounds = 0;
  uint32_t quaternion_to_matrix = 0;
  uint32_t slerp_quaternions = 0;

  // Data: 162 unit Vec3 addressed by index, and the vector an index outside them gives.
  uint32_t direction_table = 0;
  uint32_t direction_fallback = 0;
  // The sines and cosines of EulerToAxisVectors and of EulerToDirectionVectors. Left at 0 where
  // their place in the image is not known: they then live on the guest stack for the call.
  SineScratch axis_scratch{};
  SineScratch direction_scratch{};
  // Vec3MakeUnit also leaves the x87 status word of its zero test in AX (the upper half of EAX
  // kept): a register result of the engine's copy.
  bool make_unit_status = false;

  // Constants.
  MathConstant zero_f = value_of(0.0);
  MathConstant one_f = value_of(1.0);
  MathConstant half = value_of(0.5);
  MathConstant one = value_of(1.0);
  MathConstant minus_one = value_of(-1.0);
  MathConstant zero = value_of(0.0);
  MathConstant degrees_per_step = value_of(360.0 / 65536.0);
  MathConstant steps_per_degree = value_of(65536.0 / 360.0);
  MathConstant full_turn_f = value_of(360.0);
  MathConstant half_turn_f = value_of(180.0);
  MathConstant minus_half_turn_f = value_of(-180.0);
  MathConstant full_turn = value_of(360.0);
  MathConstant half_turn = value_of(180.0);
  MathConstant quarter_turn_f = value_of(90.0);
  MathConstant three_quarters_f = value_of(270.0);
  MathConstant to_degrees = value_of(57.295779513082320876798);    // 180/pi
  MathConstant minus_to_degrees = value_of(-57.295779513082320876798);  // -180/pi
  MathConstant to_radians = value_of(0.017453292519943295769237);  // pi/180, EulerTo* only
  // Two factors whose product turns the rotation's degrees into radians.
  MathConstant rotation_factor_a = value_of(0.017453292519943295769237);
  MathConstant rotation_factor_b = value_of(1.0);
  // Below it the cosine of Mat3ToEuler's pitch counts as zero.
  MathConstant pitch_threshold{};
  // Below it 1 - cos of the slerp angle counts as zero.
  MathConstant slerp_threshold{};
  // Applied to the low 16 bits of the random seed.
  MathConstant random_scale{};

  // Every routine address above, checked against the module's code at compile time.
  constexpr std::array<uint32_t, 39> routines() const {
    return {wrap_angle_to_360,
            wrap_angle_to_half_turn,
            wrap_angle_to_half_turn_single,
            wrapped_angle_between,
            wrapped_angle_gap,
            euler_gap3,
            interpolate_angle,
            wrap_angle_near_reference,
            direction_to_euler,
            direction_to_heading,
            euler_to_axis_vectors,
            euler_to_direction_vectors,
            mat3_to_euler,
            mat3_to_quaternion,
            euler_to_quaternion,
            vec3_magnitude,
            vec3_make_unit,
            vec3_unit_into,
            vec3_cross,
            vec3_distance_between,
            vec3_perpendicular,
            vec3_project_onto_plane,
            float_absolute,
            direction_to_table_index,
            vec3_rotate_about_axis,
            mat3_apply_to_vec3,
            mat3_product,
            mat3_copy,
            reset_bounds,
            extend_bounds_by_point,
            rotate_bounds,
            random_step,
            random_fraction,
            random_signed_fraction,
            direction_from_index,
            set_identity_axis,
            unpack_box_bounds,
            quaternion_to_matrix,
            slerp_quaternions};
  }
};

template <class P>
struct Maths {
  static_assert(all_in_code<typename P::Crt>(P::kMath), "a routine address lies outside the module's code");
  static std::vector<DispatchEntry> entries();

  // Angles.
  static double WrapAngleTo360(CpuContext& c, float angle);
  static double WrapAngleToHalfTurn(CpuContext& c, float angle);
  static double WrappedAngleBetween(CpuContext& c, float a, float b);
  static double WrappedAngleGap(CpuContext& c, float a, float b);
  static void EulerGap3(CpuContext& c, uint32_t a, uint32_t b, uint32_t out);
  static double InterpolateAngle(CpuContext& c, float from, float to, float fraction);
  static double WrapAngleNearReference(CpuContext& c, float base, float to, float reference, float fraction);
  static void DirectionToEuler(CpuContext& c, uint32_t direction, uint32_t out);
  static double DirectionToHeading(CpuContext& c, uint32_t direction);
  static void EulerToAxisVectors(CpuContext& c, uint32_t angles, uint32_t out);
  static void EulerToDirectionVectors(CpuContext& c, uint32_t angles, uint32_t forward, uint32_t side,
                                      uint32_t up);
  static void Mat3ToEuler(CpuContext& c, uint32_t m, uint32_t out);
  static void Mat3ToQuaternion(CpuContext& c, uint32_t m, uint32_t q);
  static void EulerToQuaternion(CpuContext& c, uint32_t angles, uint32_t q);
  // Vectors, matrices, bounds.
  static double Vec3Magnitude(CpuContext& c, uint32_t v);
  static double Vec3MakeUnit(CpuContext& c, uint32_t v);
  static double Vec3UnitInto(CpuContext& c, uint32_t v, uint32_t out);
  static void Vec3Cross(CpuContext& c, uint32_t a, uint32_t b, uint32_t out);
  static double Vec3DistanceBetween(CpuContext& c, uint32_t a, uint32_t b);
  static void Vec3Perpendicular(CpuContext& c, uint32_t out, uint32_t v);
  static void Vec3ProjectOntoPlane(CpuContext& c, uint32_t out, uint32_t point, uint32_t normal);
  static double FloatAbsolute(CpuContext& c, uint32_t bits);
  static int32_t DirectionToTableIndex(CpuContext& c, uint32_t v);
  static void Vec3RotateAboutAxis(CpuContext& c, uint32_t out, uint32_t axis, uint32_t point, float degrees);
  static void Mat3ApplyToVec3(CpuContext& c, uint32_t v, uint32_t m, uint32_t out);
  static void Mat3Product(CpuContext& c, uint32_t a, uint32_t b, uint32_t out);
  static void Mat3Copy(CpuContext& c, uint32_t source, uint32_t destination);
  static void ResetBounds(CpuContext& c, uint32_t mins, uint32_t maxs);
  static void ExtendBoundsByPoint(CpuContext& c, uint32_t point, uint32_t mins, uint32_t maxs);
  static void RotateBounds(CpuContext& c, uint32_t m, uint32_t mins, uint32_t maxs);
  // Random source, direction table, identity, packed boxes, quaternions.
  static uint32_t RandomStep(CpuContext& c, uint32_t seed);
  static double RandomFraction(CpuContext& c, uint32_t seed);
  static double RandomSignedFraction(CpuContext& c, uint32_t seed);
  static void DirectionFromIndex(CpuContext& c, int32_t index, uint32_t out);
  static void SetIdentityAxis(CpuContext& c, uint32_t m);
  static void UnpackBoxBounds(CpuContext& c, int32_t packed, uint32_t mins, uint32_t maxs);
  static void QuaternionToMatrix(CpuContext& c, uint32_t q, uint32_t out);
  static void SlerpQuaternions(CpuContext& c, uint32_t from, uint32_t to, float fraction, uint32_t out);
};

// ---- entries for direct calls: kName<P>, refused for a copy without the routine ----

template <class P>
inline constexpr DispatchEntry kWrapAngleTo360 = c_at<P::kMath.wrap_angle_to_360, &Maths<P>::WrapAngleTo360>;
template <class P>
inline constexpr DispatchEntry kWrapAngleToHalfTurn =
    c_at<P::kMath.wrap_angle_to_half_turn, &Maths<P>::WrapAngleToHalfTurn>;
template <class P>
inline constexpr DispatchEntry kWrapAngleToHalfTurnSingle =
    c_at<P::kMath.wrap_angle_to_half_turn_single, &Maths<P>::WrapAngleToHalfTurn>;
template <class P>
inline constexpr DispatchEntry kWrappedAngleBetween =
    c_at<P::kMath.wrapped_angle_between, &Maths<P>::WrappedAngleBetween>;
template <class P>
inline constexpr DispatchEntry kWrappedAngleGap = c_at<P::kMath.wrapped_angle_gap, &Maths<P>::WrappedAngleGap>;
template <class P>
inline constexpr DispatchEntry kEulerGap3 = c_at<P::kMath.euler_gap3, &Maths<P>::EulerGap3>;
template <class P>
inline constexpr DispatchEntry kInterpolateAngle = c_at<P::kMath.interpolate_angle, &Maths<P>::InterpolateAngle>;
template <class P>
inline constexpr DispatchEntry kWrapAngleNearReference =
    c_at<P::kMath.wrap_angle_near_reference, &Maths<P>::WrapAngleNearReference>;
template <class P>
inline constexpr DispatchEntry kDirectionToEuler = c_at<P::kMath.direction_to_euler, &Maths<P>::DirectionToEuler>;
template <class P>
inline constexpr DispatchEntry kDirectionToHeading =
    c_at<P::kMath.direction_to_heading, &Maths<P>::DirectionToHeading>;
template <class P>
inline constexpr DispatchEntry kEulerToAxisVectors =
    c_at<P::kMath.euler_to_axis_vectors, &Maths<P>::EulerToAxisVectors>;
template <class P>
inline constexpr DispatchEntry kEulerToDirectionVectors =
    c_at<P::kMath.euler_to_direction_vectors, &Maths<P>::EulerToDirectionVectors>;
template <class P>
inline constexpr DispatchEntry kMat3ToEuler = c_at<P::kMath.mat3_to_euler, &Maths<P>::Mat3ToEuler>;
template <class P>
inline constexpr DispatchEntry kMat3ToQuaternion = c_at<P::kMath.mat3_to_quaternion, &Maths<P>::Mat3ToQuaternion>;
template <class P>
inline constexpr DispatchEntry kEulerToQuaternion =
    c_at<P::kMath.euler_to_quaternion, &Maths<P>::EulerToQuaternion>;
template <class P>
inline constexpr DispatchEntry kVec3Magnitude = c_at<P::kMath.vec3_magnitude, &Maths<P>::Vec3Magnitude>;
template <class P>
inline constexpr DispatchEntry kVec3MakeUnit = c_at<P::kMath.vec3_make_unit, &Maths<P>::Vec3MakeUnit>;
template <class P>
inline constexpr DispatchEntry kVec3UnitInto = c_at<P::kMath.vec3_unit_into, &Maths<P>::Vec3UnitInto>;
template <class P>
inline constexpr DispatchEntry kVec3Cross = c_at<P::kMath.vec3_cross, &Maths<P>::Vec3Cross>;
template <class P>
inline constexpr DispatchEntry kVec3DistanceBetween =
    c_at<P::kMath.vec3_distance_between, &Maths<P>::Vec3DistanceBetween>;
template <class P>
inline constexpr DispatchEntry kVec3Perpendicular = c_at<P::kMath.vec3_perpendicular, &Maths<P>::Vec3Perpendicular>;
template <class P>
inline constexpr DispatchEntry kVec3ProjectOntoPlane =
    c_at<P::kMath.vec3_project_onto_plane, &Maths<P>::Vec3ProjectOntoPlane>;
template <class P>
inline constexpr DispatchEntry kFloatAbsolute = c_at<P::kMath.float_absolute, &Maths<P>::FloatAbsolute>;
template <class P>
inline constexpr DispatchEntry kDirectionToTableIndex =
    c_at<P::kMath.direction_to_table_index, &Maths<P>::DirectionToTableIndex>;
template <class P>
inline constexpr DispatchEntry kVec3RotateAboutAxis =
    c_at<P::kMath.vec3_rotate_about_axis, &Maths<P>::Vec3RotateAboutAxis>;
template <class P>
inline constexpr DispatchEntry kMat3ApplyToVec3 = c_at<P::kMath.mat3_apply_to_vec3, &Maths<P>::Mat3ApplyToVec3>;
template <class P>
inline constexpr DispatchEntry kMat3Product = c_at<P::kMath.mat3_product, &Maths<P>::Mat3Product>;
template <class P>
inline constexpr DispatchEntry kMat3Copy = c_at<P::kMath.mat3_copy, &Maths<P>::Mat3Copy>;
template <class P>
inline constexpr DispatchEntry kResetBounds = c_at<P::kMath.reset_bounds, &Maths<P>::ResetBounds>;
template <class P>
inline constexpr DispatchEntry kExtendBoundsByPoint =
    c_at<P::kMath.extend_bounds_by_point, &Maths<P>::ExtendBoundsByPoint>;
template <class P>
inline constexpr DispatchEntry kRotateBounds = c_at<P::kMath.rotate_bounds, &Maths<P>::RotateBounds>;
template <class P>
inline constexpr DispatchEntry kRandomStep = c_at<P::kMath.random_step, &Maths<P>::RandomStep>;
template <class P>
inline constexpr DispatchEntry kRandomFraction = c_at<P::kMath.random_fraction, &Maths<P>::RandomFraction>;
template <class P>
inline constexpr DispatchEntry kRandomSignedFraction =
    c_at<P::kMath.random_signed_fraction, &Maths<P>::RandomSignedFraction>;
template <class P>
inline constexpr DispatchEntry kDirectionFromIndex =
    c_at<P::kMath.direction_from_index, &Maths<P>::DirectionFromIndex>;
template <class P>
inline constexpr DispatchEntry kSetIdentityAxis = c_at<P::kMath.set_identity_axis, &Maths<P>::SetIdentityAxis>;
template <class P>
inline constexpr DispatchEntry kUnpackBoxBounds = c_at<P::kMath.unpack_box_bounds, &Maths<P>::UnpackBoxBounds>;
template <class P>
inline constexpr DispatchEntry kQuaternionToMatrix =
    c_at<P::kMath.quaternion_to_matrix, &Maths<P>::QuaternionToMatrix>;
template <class P>
inline constexpr DispatchEntry kSlerpQuaternions = c_at<P::kMath.slerp_quaternions, &Maths<P>::SlerpQuaternions>;

}  // namespace recomp::fw
