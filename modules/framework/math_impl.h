#pragma once
// Bodies of math.h, included only where a module instantiates them.
//
// Arithmetic is in doubles as on the x87; a value becomes single precision where the code stores
// it (stf) or keeps it in a float local (single). The game's copies of the shared routines are the
// same machine code as the client game's, so both run one body with the client game's roundings
// and sum orders, known in finer detail: the rotation takes the cosine of the unrounded angle and
// the sine of the rounded one and sums x, z, y; the projection keeps the normal's z factor
// unrounded and sums the dot product z, y, x; Mat3ApplyToVec3 sums as written below;
// DirectionToEuler counts a NaN as zero.
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

#include "modules/framework/math.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::fw {

namespace math_detail {

inline double single(double x) { return static_cast<double>(static_cast<float>(x)); }

inline double constant(const CpuContext& c, const MathConstant& k) {
  if (k.address == 0) return k.value;
  return k.single ? ldf(c, k.address) : load<double>(c, k.address);
}

// Strict comparisons: a NaN is neither above nor below.
inline bool above(double a, double b) { return x87::cmp(a, b) == x87::Order::Greater; }
inline bool below(double a, double b) { return x87::cmp(a, b) == x87::Order::Less; }
// The zero tests of the direction and unit-vector routines count a NaN as equal.
inline bool equal_or_nan(double a, double b) {
  const x87::Order o = x87::cmp(a, b);
  return o == x87::Order::Equal || o == x87::Order::Unordered;
}

// A guest call of another routine of the same copy, made directly. The address may be 0 in a
// copy that lacks both routines: that body is then never registered.
template <class R, uint32_t Addr, auto Body, class... A>
R own(CpuContext& c, const A&... args) {
  return call_c<R, c_entry<Addr, Body>>(c, args...);
}

inline double element(const CpuContext& c, uint32_t m, uint32_t row, uint32_t column) {
  return ldf(c, m + 12 * row + 4 * column);
}

inline void copy_words(CpuContext& c, uint32_t destination, uint32_t source, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) w32(c, destination + 4 * i, r32(c, source + 4 * i));
}

// The angle in radians; its sine and cosine go to their floats in that order.
inline void store_sine_cosine(CpuContext& c, double radians, uint32_t sine, uint32_t cosine) {
  stf(c, sine, std::sin(radians));
  stf(c, cosine, std::cos(radians));
}

// The rows of the axis matrix, from the single-precision sines and cosines read back.
inline void store_forward(CpuContext& c, const SineScratch& s, uint32_t out) {
  const double sy = ldf(c, s.sin_yaw), cy = ldf(c, s.cos_yaw), sp = ldf(c, s.sin_pitch), cp = ldf(c, s.cos_pitch);
  stf(c, out, cp * cy);
  stf(c, out + 4, cp * sy);
  stf(c, out + 8, -sp);
}
inline void store_side(CpuContext& c, const SineScratch& s, uint32_t out) {
  const double sy = ldf(c, s.sin_yaw), cy = ldf(c, s.cos_yaw), sp = ldf(c, s.sin_pitch), cp = ldf(c, s.cos_pitch);
  const double sr = ldf(c, s.sin_roll), cr = ldf(c, s.cos_roll);
  stf(c, out, (sr * sp) * cy - cr * sy);
  stf(c, out + 4, (sr * sp) * sy + cr * cy);
  stf(c, out + 8, sr * cp);
}
inline void store_up(CpuContext& c, const SineScratch& s, uint32_t out) {
  const double sy = ldf(c, s.sin_yaw), cy = ldf(c, s.cos_yaw), sp = ldf(c, s.sin_pitch), cp = ldf(c, s.cos_pitch);
  const double sr = ldf(c, s.sin_roll), cr = ldf(c, s.cos_roll);
  stf(c, out, (cr * sp) * cy + sr * sy);
  stf(c, out + 4, (cr * sp) * sy - sr * cy);
  stf(c, out + 8, cr * cp);
}

// Where a conversion keeps its sines: the copy's statics, or, where their place is not known, a
// block on the guest stack for the length of the call (nothing reads them afterwards).
template <SineScratch S, class F>
void with_scratch(CpuContext& c, F&& body) {
  if constexpr (S.sin_yaw != 0) {
    body(S);
  } else {
    Local block(c, 24);
    body(scratch_block(block.address()));
  }
}

// FNSTSW AX after comparing a, pushed above the caller's stack, with b: the condition codes, the
// top with a pushed, and the upper half of EAX kept.
inline void status_of_comparison(CpuContext& c, double a, double b) {
  const x87::Order o = x87::cmp(a, b);
  c.c0 = o == x87::Order::Less || o == x87::Order::Unordered;
  c.c1 = 0;
  c.c2 = o == x87::Order::Unordered;
  c.c3 = o == x87::Order::Equal || o == x87::Order::Unordered;
  const uint32_t top = (c.top - 1) & 7;
  const uint32_t status = uint32_t{c.c0} << 8 | uint32_t{c.c2} << 10 | top << 11 | uint32_t{c.c3} << 14;
  c.eax = (c.eax & 0xFFFF0000u) | status;
}

inline constexpr uint32_t kDirections = 162;
inline constexpr uint32_t kFloatOneBits = 0x3F800000;
inline constexpr uint32_t kEmptyMins = 0x47C34F80;  // 99999.0f
inline constexpr uint32_t kEmptyMaxs = 0xC7C34F80;  // -99999.0f

}  // namespace math_detail

// ---- angles ----

template <class P>
double Maths<P>::WrapAngleTo360(CpuContext& c, float angle) {
  using namespace math_detail;
  const double steps = static_cast<double>(angle) * constant(c, P::kMath.steps_per_degree);
  // The C runtime's truncation: a NaN or a value past 64 bits gives 0x8000000000000000, so 0.
  const uint32_t turn = static_cast<uint32_t>(static_cast<uint64_t>(x87_truncate_to_int64(c, steps))) & 0xFFFF;
  return static_cast<double>(turn) * constant(c, P::kMath.degrees_per_step);
}

template <class P>
double Maths<P>::WrapAngleToHalfTurn(CpuContext& c, float angle) {
  using namespace math_detail;
  double w = own<double, P::kMath.wrap_angle_to_360, &Maths<P>::WrapAngleTo360>(c, angle);
  if (above(w, constant(c, P::kMath.half_turn))) w -= constant(c, P::kMath.full_turn);
  return w;
}

template <class P>
double Maths<P>::WrappedAngleBetween(CpuContext& c, float a, float b) {
  using namespace math_detail;
  const float gap = static_cast<float>(static_cast<double>(a) - static_cast<double>(b));
  return own<double, P::kMath.wrap_angle_to_half_turn, &Maths<P>::WrapAngleToHalfTurn>(c, gap);
}

template <class P>
double Maths<P>::WrappedAngleGap(CpuContext& c, float a, float b) {
  using namespace math_detail;
  const double half = constant(c, P::kMath.half_turn_f);
  const double minus_half = constant(c, P::kMath.minus_half_turn_f);
  const double full = constant(c, P::kMath.full_turn_f);
  double g = static_cast<double>(a) - static_cast<double>(b);
  const double size = std::fabs(g);
  if (size >= 65536.0) {
    // Below 2^55 every step of a turn is exact, so the remainder is what the loops reach, only
    // sooner; a zero remainder is +0 as the last step gives it.
    if (!(size < 0x1p55)) {
      // Past it (or at an infinity) the loops never bring the gap into range: the guest hangs.
      // The remainder (NaN for an infinity) is given instead.
      char line[96];
      std::snprintf(line, sizeof line, "WrappedAngleGap: gap %g taken modulo a turn instead of looping", g);
      trace_note(line);
    }
    g = std::fmod(g, full);
    if (g == 0) g = 0;
  }
  while (above(g, half)) g -= full;
  while (below(g, minus_half)) g += full;
  return g;
}

template <class P>
void Maths<P>::EulerGap3(CpuContext& c, uint32_t a, uint32_t b, uint32_t out) {
  using namespace math_detail;
  for (uint32_t i = 0; i < 3; ++i) {
    const double gap = own<double, P::kMath.wrapped_angle_gap, &Maths<P>::WrappedAngleGap>(
        c, load<float>(c, a + 4 * i), load<float>(c, b + 4 * i));
    stf(c, out + 4 * i, gap);
  }
}

template <class P>
double Maths<P>::InterpolateAngle(CpuContext& c, float from, float to, float fraction) {
  using namespace math_detail;
  const double f = from;
  double t = to;
  if (above(t - f, constant(c, P::kMath.half_turn_f))) t -= constant(c, P::kMath.full_turn_f);
  if (below(t - f, constant(c, P::kMath.minus_half_turn_f))) t += constant(c, P::kMath.full_turn_f);
  return f + static_cast<double>(fraction) * (t - f);
}

template <class P>
double Maths<P>::WrapAngleNearReference(CpuContext& c, float base, float to, float reference, float fraction) {
  using namespace math_detail;
  const double r = reference;
  double t = to;
  if (above(t - r, constant(c, P::kMath.half_turn_f))) t -= constant(c, P::kMath.full_turn_f);
  if (below(t - r, constant(c, P::kMath.minus_half_turn_f))) t += constant(c, P::kMath.full_turn_f);
  return static_cast<double>(base) + static_cast<double>(fraction) * (t - static_cast<double>(base));
}

template <class P>
void Maths<P>::DirectionToEuler(CpuContext& c, uint32_t direction, uint32_t out) {
  using namespace math_detail;
  const double x = ldf(c, direction), y = ldf(c, direction + 4), z = ldf(c, direction + 8);
  const double zero = constant(c, P::kMath.zero_f);
  double yaw = 0;
  double pitch;
  if (equal_or_nan(y, zero) && equal_or_nan(x, zero)) {
    pitch = above(z, zero) ? constant(c, P::kMath.quarter_turn_f) : constant(c, P::kMath.three_quarters_f);
  } else {
    if (equal_or_nan(x, zero)) {
      yaw = above(y, zero) ? constant(c, P::kMath.quarter_turn_f) : constant(c, P::kMath.three_quarters_f);
    } else {
      yaw = std::atan2(y, x) * constant(c, P::kMath.to_degrees);
      if (below(yaw, zero)) yaw += constant(c, P::kMath.full_turn_f);
    }
    const double level = std::sqrt(x * x + y * y);
    pitch = std::atan2(z, level) * constant(c, P::kMath.to_degrees);
    if (below(pitch, zero)) pitch += constant(c, P::kMath.full_turn_f);
  }
  stf(c, out, -pitch);
  stf(c, out + 4, yaw);
  w32(c, out + 8, 0);
}

// The same zero tests as DirectionToEuler.
template <class P>
double Maths<P>::DirectionToHeading(CpuContext& c, uint32_t direction) {
  using namespace math_detail;
  const double x = ldf(c, direction), y = ldf(c, direction + 4);
  const double zero = constant(c, P::kMath.zero_f);
  if (equal_or_nan(x, zero)) {
    if (equal_or_nan(y, zero)) return 0;
    return above(y, zero) ? constant(c, P::kMath.quarter_turn_f) : constant(c, P::kMath.three_quarters_f);
  }
  double yaw = std::atan2(y, x) * constant(c, P::kMath.to_degrees);
  if (below(yaw, zero)) yaw += constant(c, P::kMath.full_turn_f);
  return yaw;
}

template <class P>
void Maths<P>::EulerToAxisVectors(CpuContext& c, uint32_t angles, uint32_t out) {
  using namespace math_detail;
  with_scratch<P::kMath.axis_scratch>(c, [&](const SineScratch& s) {
    const double factor = constant(c, P::kMath.to_radians);
    store_sine_cosine(c, ldf(c, angles + 4) * factor, s.sin_yaw, s.cos_yaw);
    store_sine_cosine(c, ldf(c, angles) * factor, s.sin_pitch, s.cos_pitch);
    store_sine_cosine(c, ldf(c, angles + 8) * factor, s.sin_roll, s.cos_roll);
    store_forward(c, s, out);
    store_side(c, s, out + 12);
    store_up(c, s, out + 24);
  });
}

template <class P>
void Maths<P>::EulerToDirectionVectors(CpuContext& c, uint32_t angles, uint32_t forward, uint32_t side,
                                       uint32_t up) {
  using namespace math_detail;
  with_scratch<P::kMath.direction_scratch>(c, [&](const SineScratch& s) {
    const double factor = constant(c, P::kMath.to_radians);
    store_sine_cosine(c, ldf(c, angles + 4) * factor, s.sin_yaw, s.cos_yaw);
    store_sine_cosine(c, ldf(c, angles) * factor, s.sin_pitch, s.cos_pitch);
    if (forward != 0) store_forward(c, s, forward);
    // The roll is read only now, after forward is written.
    if (side == 0 && up == 0) return;
    store_sine_cosine(c, ldf(c, angles + 8) * factor, s.sin_roll, s.cos_roll);
    if (side != 0) store_side(c, s, side);
    if (up != 0) store_up(c, s, up);
  });
}

template <class P>
void Maths<P>::Mat3ToEuler(CpuContext& c, uint32_t m, uint32_t out) {
  using namespace math_detail;
  const double one = constant(c, P::kMath.one);
  const double minus_one = constant(c, P::kMath.minus_one);
  double s = element(c, m, 0, 2);
  if (above(s, one))
    s = one;
  else if (below(s, minus_one))
    s = minus_one;
  const double pitch = -crt::api<typename P::Crt>::asin(c, s);
  const double cosine = std::cos(pitch);
  stf(c, out, pitch * constant(c, P::kMath.to_degrees));
  if (above(cosine, constant(c, P::kMath.pitch_threshold))) {
    stf(c, out + 4, std::atan2(element(c, m, 0, 1), element(c, m, 0, 0)) * constant(c, P::kMath.to_degrees));
    stf(c, out + 8, std::atan2(element(c, m, 1, 2), element(c, m, 2, 2)) * constant(c, P::kMath.to_degrees));
  } else {
    w32(c, out + 8, 0);
    stf(c, out + 4,
        std::atan2(element(c, m, 1, 0), element(c, m, 1, 1)) * constant(c, P::kMath.minus_to_degrees));
  }
}

template <class P>
void Maths<P>::Mat3ToQuaternion(CpuContext& c, uint32_t m, uint32_t q) {
  using namespace math_detail;
  const double trace = (element(c, m, 0, 0) + element(c, m, 1, 1)) + element(c, m, 2, 2);
  if (above(trace, 0.0)) {
    const double s = std::sqrt(trace + 1.0);
    stf(c, q + 12, 0.5 * s);
    const double r = 0.5 / s;
    stf(c, q, (element(c, m, 2, 1) - element(c, m, 1, 2)) * r);
    stf(c, q + 4, (element(c, m, 0, 2) - element(c, m, 2, 0)) * r);
    stf(c, q + 8, (element(c, m, 1, 0) - element(c, m, 0, 1)) * r);
    return;
  }
  uint32_t i = 0;
  if (above(element(c, m, 1, 1), element(c, m, 0, 0))) i = 1;
  if (above(element(c, m, 2, 2), element(c, m, i, i))) i = 2;
  const uint32_t j = (i + 1) % 3, k = (j + 1) % 3;
  const double s = std::sqrt((element(c, m, i, i) - (element(c, m, j, j) + element(c, m, k, k))) + 1.0);
  stf(c, q + 4 * i, 0.5 * s);
  const double r = 0.5 / s;
  stf(c, q + 12, (element(c, m, k, j) - element(c, m, j, k)) * r);
  stf(c, q + 4 * j, (element(c, m, j, i) + element(c, m, i, j)) * r);
  stf(c, q + 4 * k, (element(c, m, k, i) + element(c, m, i, k)) * r);
}

template <class P>
void Maths<P>::EulerToQuaternion(CpuContext& c, uint32_t angles, uint32_t q) {
  using namespace math_detail;
  // A word comparison: -0.0 takes the matrix road.
  if (r32(c, angles) == 0 && r32(c, angles + 4) == 0 && r32(c, angles + 8) == 0) {
    w32(c, q, 0);
    w32(c, q + 4, 0);
    w32(c, q + 8, 0);
    w32(c, q + 12, kFloatOneBits);
    return;
  }
  Local axis(c, 36);
  own<void, P::kMath.euler_to_axis_vectors, &Maths<P>::EulerToAxisVectors>(c, angles, axis.address());
  own<void, P::kMath.mat3_to_quaternion, &Maths<P>::Mat3ToQuaternion>(c, axis.address(), q);
}

// ---- vectors, matrices, bounds ----

template <class P>
double Maths<P>::Vec3Magnitude(CpuContext& c, uint32_t v) {
  const double x = ldf(c, v), y = ldf(c, v + 4), z = ldf(c, v + 8);
  return std::sqrt((x * x + y * y) + z * z);
}

template <class P>
double Maths<P>::Vec3MakeUnit(CpuContext& c, uint32_t v) {
  using namespace math_detail;
  const double x = ldf(c, v), y = ldf(c, v + 4), z = ldf(c, v + 8);
  const double length = std::sqrt((x * x + y * y) + z * z);
  const double zero = constant(c, P::kMath.zero_f);
  if constexpr (P::kMath.make_unit_status) status_of_comparison(c, length, zero);
  if (!equal_or_nan(length, zero)) {
    const double q = constant(c, P::kMath.one_f) / length;
    stf(c, v, x * q);
    stf(c, v + 4, y * q);
    stf(c, v + 8, z * q);
  }
  return length;
}

template <class P>
double Maths<P>::Vec3UnitInto(CpuContext& c, uint32_t v, uint32_t out) {
  using namespace math_detail;
  const double x = ldf(c, v), y = ldf(c, v + 4), z = ldf(c, v + 8);
  const double length = std::sqrt((x * x + y * y) + z * z);
  if (!equal_or_nan(length, constant(c, P::kMath.zero_f))) {
    const double q = constant(c, P::kMath.one_f) / length;
    for (uint32_t i = 0; i < 3; ++i) stf(c, out + 4 * i, ldf(c, v + 4 * i) * q);
  } else {
    for (uint32_t i = 0; i < 3; ++i) w32(c, out + 4 * i, 0);
  }
  return length;
}

// Each element is written before the next reads its inputs: an out that is a or b sees it.
template <class P>
void Maths<P>::Vec3Cross(CpuContext& c, uint32_t a, uint32_t b, uint32_t out) {
  stf(c, out, ldf(c, a + 4) * ldf(c, b + 8) - ldf(c, a + 8) * ldf(c, b + 4));
  stf(c, out + 4, ldf(c, a + 8) * ldf(c, b) - ldf(c, a) * ldf(c, b + 8));
  stf(c, out + 8, ldf(c, a) * ldf(c, b + 4) - ldf(c, a + 4) * ldf(c, b));
}

// The difference is a single-precision temporary.
template <class P>
double Maths<P>::Vec3DistanceBetween(CpuContext& c, uint32_t a, uint32_t b) {
  using namespace math_detail;
  const double x = single(ldf(c, b) - ldf(c, a));
  const double y = single(ldf(c, b + 4) - ldf(c, a + 4));
  const double z = single(ldf(c, b + 8) - ldf(c, a + 8));
  return std::sqrt((x * x + y * y) + z * z);
}

template <class P>
void Maths<P>::Vec3Perpendicular(CpuContext& c, uint32_t out, uint32_t v) {
  using namespace math_detail;
  uint32_t axis = 0;
  float least = 1.0f;
  for (uint32_t i = 0; i < 3; ++i) {
    const double size = std::fabs(ldf(c, v + 4 * i));
    if (below(size, least)) {
      least = static_cast<float>(size);
      axis = i;
    }
  }
  Local unit(c, 12);
  for (uint32_t i = 0; i < 3; ++i) w32(c, unit.address() + 4 * i, i == axis ? kFloatOneBits : 0);
  own<void, P::kMath.vec3_project_onto_plane, &Maths<P>::Vec3ProjectOntoPlane>(c, out, unit.address(), v);
  own<double, P::kMath.vec3_make_unit, &Maths<P>::Vec3MakeUnit>(c, out);
}

// Reads every input before the first store.
template <class P>
void Maths<P>::Vec3ProjectOntoPlane(CpuContext& c, uint32_t out, uint32_t point, uint32_t normal) {
  using namespace math_detail;
  const double px = ldf(c, point), py = ldf(c, point + 4), pz = ldf(c, point + 8);
  const double nx = ldf(c, normal), ny = ldf(c, normal + 4), nz = ldf(c, normal + 8);
  const double q = constant(c, P::kMath.one_f) / ((nx * nx + ny * ny) + nz * nz);
  const double d = single(((nz * pz + ny * py) + nx * px) * q);
  const double sx = single(nx * q), sy = single(ny * q), sz = nz * q;
  stf(c, out, px - d * sx);
  stf(c, out + 4, py - d * sy);
  stf(c, out + 8, pz - d * sz);
}

template <class P>
double Maths<P>::FloatAbsolute(CpuContext&, uint32_t bits) {
  return static_cast<double>(std::bit_cast<float>(bits & 0x7FFFFFFFu));
}

template <class P>
int32_t Maths<P>::DirectionToTableIndex(CpuContext& c, uint32_t v) {
  using namespace math_detail;
  if (v == 0) return 0;
  const double x = ldf(c, v), y = ldf(c, v + 4), z = ldf(c, v + 8);
  double best = 0;
  int32_t index = 0;
  for (uint32_t i = 0; i < kDirections; ++i) {
    const uint32_t t = P::kMath.direction_table + 12 * i;
    const double dot = (x * ldf(c, t) + z * ldf(c, t + 8)) + y * ldf(c, t + 4);
    if (above(dot, best)) {
      best = single(dot);
      index = static_cast<int32_t>(i);
    }
  }
  return index;
}

template <class P>
void Maths<P>::Vec3RotateAboutAxis(CpuContext& c, uint32_t out, uint32_t axis, uint32_t point, float degrees) {
  using namespace math_detail;
  Local space(c, 216);
  const uint32_t f = space.address(), r = f + 12, u = f + 24;
  const uint32_t m = f + 36, t = f + 72, z = f + 108, p = f + 144, rotation = f + 180;
  copy_words(c, f, axis, 3);
  own<void, P::kMath.vec3_perpendicular, &Maths<P>::Vec3Perpendicular>(c, r, f);
  own<void, P::kMath.vec3_cross, &Maths<P>::Vec3Cross>(c, r, f, u);
  // Columns r, u, f; and the transpose.
  for (uint32_t i = 0; i < 3; ++i) {
    w32(c, m + 12 * i, r32(c, r + 4 * i));
    w32(c, m + 12 * i + 4, r32(c, u + 4 * i));
    w32(c, m + 12 * i + 8, r32(c, f + 4 * i));
  }
  for (uint32_t i = 0; i < 3; ++i)
    for (uint32_t j = 0; j < 3; ++j) w32(c, t + 12 * i + 4 * j, r32(c, m + 12 * j + 4 * i));
  const double theta =
      static_cast<double>(degrees) * constant(c, P::kMath.rotation_factor_a) * constant(c, P::kMath.rotation_factor_b);
  const double rounded = single(theta);
  const double cosine = std::cos(theta), sine = std::sin(rounded);
  stf(c, z, cosine);
  stf(c, z + 4, sine);
  w32(c, z + 8, 0);
  stf(c, z + 12, -sine);
  stf(c, z + 16, cosine);
  w32(c, z + 20, 0);
  w32(c, z + 24, 0);
  w32(c, z + 28, 0);
  w32(c, z + 32, kFloatOneBits);
  own<void, P::kMath.mat3_product, &Maths<P>::Mat3Product>(c, m, z, p);
  own<void, P::kMath.mat3_product, &Maths<P>::Mat3Product>(c, p, t, rotation);
  // The point is read again for each element, after the one before was stored.
  for (uint32_t i = 0; i < 3; ++i) {
    stf(c, out + 4 * i,
        (element(c, rotation, i, 0) * ldf(c, point) + element(c, rotation, i, 2) * ldf(c, point + 8)) +
            element(c, rotation, i, 1) * ldf(c, point + 4));
  }
}

template <class P>
void Maths<P>::Mat3ApplyToVec3(CpuContext& c, uint32_t v, uint32_t m, uint32_t out) {
  using namespace math_detail;
  stf(c, out,
      (ldf(c, v + 4) * element(c, m, 1, 0) + ldf(c, v + 8) * element(c, m, 2, 0)) + ldf(c, v) * element(c, m, 0, 0));
  stf(c, out + 4,
      (ldf(c, v) * element(c, m, 0, 1) + ldf(c, v + 4) * element(c, m, 1, 1)) + ldf(c, v + 8) * element(c, m, 2, 1));
  stf(c, out + 8,
      (ldf(c, v) * element(c, m, 0, 2) + ldf(c, v + 4) * element(c, m, 1, 2)) + ldf(c, v + 8) * element(c, m, 2, 2));
}

template <class P>
void Maths<P>::Mat3Product(CpuContext& c, uint32_t a, uint32_t b, uint32_t out) {
  using namespace math_detail;
  for (uint32_t i = 0; i < 3; ++i)
    for (uint32_t j = 0; j < 3; ++j)
      stf(c, out + 12 * i + 4 * j,
          (element(c, a, i, 0) * element(c, b, 0, j) + element(c, a, i, 1) * element(c, b, 1, j)) +
              element(c, a, i, 2) * element(c, b, 2, j));
}

template <class P>
void Maths<P>::Mat3Copy(CpuContext& c, uint32_t source, uint32_t destination) {
  math_detail::copy_words(c, destination, source, 9);
}

template <class P>
void Maths<P>::ResetBounds(CpuContext& c, uint32_t mins, uint32_t maxs) {
  using namespace math_detail;
  for (uint32_t i = 0; i < 3; ++i) w32(c, mins + 4 * i, kEmptyMins);
  for (uint32_t i = 0; i < 3; ++i) w32(c, maxs + 4 * i, kEmptyMaxs);
}

template <class P>
void Maths<P>::ExtendBoundsByPoint(CpuContext& c, uint32_t point, uint32_t mins, uint32_t maxs) {
  using namespace math_detail;
  for (uint32_t k = 0; k < 3; ++k) {
    if (below(ldf(c, point + 4 * k), ldf(c, mins + 4 * k))) w32(c, mins + 4 * k, r32(c, point + 4 * k));
    if (above(ldf(c, point + 4 * k), ldf(c, maxs + 4 * k))) w32(c, maxs + 4 * k, r32(c, point + 4 * k));
  }
}

template <class P>
void Maths<P>::RotateBounds(CpuContext& c, uint32_t m, uint32_t mins, uint32_t maxs) {
  using namespace math_detail;
  Local space(c, 48);
  const uint32_t corner = space.address(), moved = corner + 12, box_mins = corner + 24, box_maxs = corner + 36;
  own<void, P::kMath.reset_bounds, &Maths<P>::ResetBounds>(c, box_mins, box_maxs);
  for (uint32_t i = 0; i < 8; ++i) {
    for (uint32_t k = 0; k < 3; ++k)
      w32(c, corner + 4 * k, r32(c, ((i >> k) & 1) != 0 ? mins + 4 * k : maxs + 4 * k));
    own<void, P::kMath.mat3_apply_to_vec3, &Maths<P>::Mat3ApplyToVec3>(c, corner, m, moved);
    own<void, P::kMath.extend_bounds_by_point, &Maths<P>::ExtendBoundsByPoint>(c, moved, box_mins, box_maxs);
  }
  copy_words(c, mins, box_mins, 3);
  copy_words(c, maxs, box_maxs, 3);
}

// ---- random source, direction table, identity, packed boxes, quaternions ----

template <class P>
uint32_t Maths<P>::RandomStep(CpuContext& c, uint32_t seed) {
  const uint32_t next = r32(c, seed) * 69069u + 1u;
  w32(c, seed, next);
  return next;
}

template <class P>
double Maths<P>::RandomFraction(CpuContext& c, uint32_t seed) {
  using namespace math_detail;
  const uint32_t next = own<uint32_t, P::kMath.random_step, &Maths<P>::RandomStep>(c, seed);
  return static_cast<double>(next & 0xFFFF) * constant(c, P::kMath.random_scale);
}

template <class P>
double Maths<P>::RandomSignedFraction(CpuContext& c, uint32_t seed) {
  using namespace math_detail;
  const double x = own<double, P::kMath.random_fraction, &Maths<P>::RandomFraction>(c, seed);
  const double half = constant(c, P::kMath.half);
  return (x - half) + (x - half);
}

template <class P>
void Maths<P>::DirectionFromIndex(CpuContext& c, int32_t index, uint32_t out) {
  using namespace math_detail;
  const bool inside = index >= 0 && index < static_cast<int32_t>(kDirections);
  const uint32_t from =
      inside ? P::kMath.direction_table + 12 * static_cast<uint32_t>(index) : P::kMath.direction_fallback;
  copy_words(c, out, from, 3);
}

template <class P>
void Maths<P>::SetIdentityAxis(CpuContext& c, uint32_t m) {
  for (uint32_t i = 0; i < 9; ++i) w32(c, m + 4 * i, i % 4 == 0 ? math_detail::kFloatOneBits : 0);
}

template <class P>
void Maths<P>::UnpackBoxBounds(CpuContext& c, int32_t packed, uint32_t mins, uint32_t maxs) {
  const int32_t x = packed & 0x1FF;
  const int32_t y = (packed >> 9) & 0xFF;
  const int32_t bottom = (packed >> 17) & 0x1F;
  const int32_t top = (packed >> 22) & 0x1FF;
  stf(c, mins, -x);
  stf(c, mins + 4, -y);
  stf(c, mins + 8, bottom - 16);
  stf(c, maxs, x);
  stf(c, maxs + 4, y);
  stf(c, maxs + 8, top);
}

// Reads every input before the first store.
template <class P>
void Maths<P>::QuaternionToMatrix(CpuContext& c, uint32_t q, uint32_t out) {
  using namespace math_detail;
  const double x = ldf(c, q), y = ldf(c, q + 4), z = ldf(c, q + 8), w = ldf(c, q + 12);
  const double x2 = x + x, y2 = y + y, z2 = z + z;
  const double xx = single(x * x2), xy = single(x * y2), xz = single(x * z2);
  const double yy = single(y * y2), yz = single(y * z2), zz = single(z * z2);
  const double wx = w * x2, wy = w * y2, wz = w * z2;
  const double one = constant(c, P::kMath.one);
  const double rows[9] = {one - (yy + zz), xy - wz, xz + wy,         xy + wz, one - (xx + zz),
                          yz - wx,         xz - wy, yz + wx, one - (xx + yy)};
  for (uint32_t i = 0; i < 9; ++i) stf(c, out + 4 * i, rows[i]);
}

// Reads every input before the first store.
template <class P>
void Maths<P>::SlerpQuaternions(CpuContext& c, uint32_t from, uint32_t to, float fraction, uint32_t out) {
  using namespace math_detail;
  double f[4], t[4];
  for (uint32_t i = 0; i < 4; ++i) {
    f[i] = ldf(c, from + 4 * i);
    t[i] = ldf(c, to + 4 * i);
  }
  double cosine = ((f[2] * t[2] + f[1] * t[1]) + f[3] * t[3]) + f[0] * t[0];
  if (below(cosine, constant(c, P::kMath.zero))) {
    cosine = -cosine;
    for (double& e : t) e = -e;
  } else {
    bool same = true;
    for (uint32_t i = 0; i < 4 && same; ++i) same = equal_or_nan(f[i], t[i]);
    if (same) {
      copy_words(c, out, to, 4);
      return;
    }
  }
  const double one = constant(c, P::kMath.one);
  const double a = fraction;
  double k0 = one - a, k1 = a;
  if (above(one - cosine, constant(c, P::kMath.slerp_threshold))) {
    const double omega = crt::api<typename P::Crt>::acos(c, cosine);
    const double s = std::sin(omega);
    k0 = std::sin((one - a) * omega) / s;
    k1 = std::sin(a * omega) / s;
  }
  for (uint32_t i = 0; i < 4; ++i) stf(c, out + 4 * i, k0 * f[i] + k1 * t[i]);
}

// ---- entries ----

template <class P>
std::vector<DispatchEntry> Maths<P>::entries() {
  constexpr MathProfile m = P::kMath;
  std::vector<DispatchEntry> out;
  add_c<m.wrap_angle_to_360, &WrapAngleTo360>(out);
  add_c<m.wrap_angle_to_half_turn, &WrapAngleToHalfTurn>(out);
  add_c<m.wrap_angle_to_half_turn_single, &WrapAngleToHalfTurn>(out);
  add_c<m.wrapped_angle_between, &WrappedAngleBetween>(out);
  add_c<m.wrapped_angle_gap, &WrappedAngleGap>(out);
  add_c<m.euler_gap3, &EulerGap3>(out);
  add_c<m.interpolate_angle, &InterpolateAngle>(out);  // WrapAngleNear
  add_c<m.wrap_angle_near_reference, &WrapAngleNearReference>(out);
  add_c<m.direction_to_euler, &DirectionToEuler>(out);
  add_c<m.direction_to_heading, &DirectionToHeading>(out);
  add_c<m.euler_to_axis_vectors, &EulerToAxisVectors>(out);
  add_c<m.euler_to_direction_vectors, &EulerToDirectionVectors>(out);  // EulerToMat3
  add_c<m.mat3_to_euler, &Mat3ToEuler>(out);
  add_c<m.mat3_to_quaternion, &Mat3ToQuaternion>(out);
  add_c<m.euler_to_quaternion, &EulerToQuaternion>(out);
  add_c<m.vec3_magnitude, &Vec3Magnitude>(out);
  add_c<m.vec3_make_unit, &Vec3MakeUnit>(out);
  add_c<m.vec3_unit_into, &Vec3UnitInto>(out);
  add_c<m.vec3_cross, &Vec3Cross>(out);
  add_c<m.vec3_distance_between, &Vec3DistanceBetween>(out);
  add_c<m.vec3_perpendicular, &Vec3Perpendicular>(out);
  add_c<m.vec3_project_onto_plane, &Vec3ProjectOntoPlane>(out);  // ProjectPointOntoPlane
  add_c<m.float_absolute, &FloatAbsolute>(out);
  add_c<m.direction_to_table_index, &DirectionToTableIndex>(out);  // DirectionToIndex
  add_c<m.vec3_rotate_about_axis, &Vec3RotateAboutAxis>(out);      // Mat3FromAxisRotation
  add_c<m.mat3_apply_to_vec3, &Mat3ApplyToVec3>(out);
  add_c<m.mat3_product, &Mat3Product>(out);
  add_c<m.mat3_copy, &Mat3Copy>(out);
  add_c<m.reset_bounds, &ResetBounds>(out);  // ClearBounds
  add_c<m.extend_bounds_by_point, &ExtendBoundsByPoint>(out);
  add_c<m.rotate_bounds, &RotateBounds>(out);
  add_c<m.random_step, &RandomStep>(out);
  add_c<m.random_fraction, &RandomFraction>(out);
  add_c<m.random_signed_fraction, &RandomSignedFraction>(out);
  add_c<m.direction_from_index, &DirectionFromIndex>(out);
  add_c<m.set_identity_axis, &SetIdentityAxis>(out);
  add_c<m.unpack_box_bounds, &UnpackBoxBounds>(out);
  add_c<m.quaternion_to_matrix, &QuaternionToMatrix>(out);
  add_c<m.slerp_quaternions, &SlerpQuaternions>(out);
  return out;
}

}  // namespace recomp::fw
