// Tests of math.h over the module profiles: each routine called at the module's address.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

#include "cgame/framework/profile.h"
#include "game/framework/profile.h"
#include "modules/framework/testing/module_guest.h"

namespace recomp::fw::testing {
namespace {

using Vec = std::array<float, 3>;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kPi = std::numbers::pi;

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }
uint64_t bits(double d) { return std::bit_cast<uint64_t>(d); }

// A guest with the module's maths data: the constants the copy reads (the client game reads them
// all; the game only its angle factor), and a direction table of 162 unit vectors spread over
// the sphere.
template <class P>
class MathGuest : public ModuleGuest<P> {
 public:
  static constexpr MathProfile m = P::kMath;

  MathGuest() {
    const std::pair<MathConstant, double> values[] = {
        {m.zero_f, 0.0},
        {m.one_f, 1.0},
        {m.half, 0.5},
        {m.one, 1.0},
        {m.minus_one, -1.0},
        {m.zero, 0.0},
        {m.degrees_per_step, 360.0 / 65536.0},
        {m.steps_per_degree, 65536.0 / 360.0},
        {m.full_turn_f, 360.0},
        {m.half_turn_f, 180.0},
        {m.minus_half_turn_f, -180.0},
        {m.full_turn, 360.0},
        {m.half_turn, 180.0},
        {m.quarter_turn_f, 90.0},
        {m.three_quarters_f, 270.0},
        {m.to_degrees, 180.0 / kPi},
        {m.minus_to_degrees, -180.0 / kPi},
        {m.to_radians, kPi / 180.0},
        // Two factors, so that leaving either out shows.
        {m.rotation_factor_a, 2 * (kPi / 180.0)},
        {m.rotation_factor_b, 0.5},
        {m.pitch_threshold, 1e-6},
        {m.slerp_threshold, 1e-6},
        {m.random_scale, 1.0 / 65536.0},
    };
    for (const auto& [k, value] : values) {
      if (k.address == 0) continue;
      if (k.single)
        this->f32(k.address, static_cast<float>(value));
      else
        this->f64(k.address, value);
    }
    for (uint32_t i = 0; i < 162; ++i) {
      const double z = 1.0 - (2.0 * i + 1.0) / 162.0;
      const double r = std::sqrt(1.0 - z * z);
      const double a = i * kPi * (3.0 - std::sqrt(5.0));
      put(m.direction_table + 12 * i, {float(r * std::cos(a)), float(r * std::sin(a)), float(z)});
    }
    if (m.direction_fallback != 0) put(m.direction_fallback, {0.25f, 0.5f, 0.75f});
  }

  void put(uint32_t address, const Vec& v) {
    for (uint32_t i = 0; i < 3; ++i) this->f32(address + 4 * i, v[i]);
  }
  uint32_t vec(const Vec& v) {
    const uint32_t a = this->alloc(16);
    put(a, v);
    return a;
  }
  uint32_t floats(std::initializer_list<float> values) {
    const uint32_t a = this->alloc(static_cast<uint32_t>(4 * values.size()));
    uint32_t at = a;
    for (float f : values) this->f32(std::exchange(at, at + 4), f);
    return a;
  }
  uint32_t mat(const Vec& r0, const Vec& r1, const Vec& r2) {
    const uint32_t a = this->alloc(36);
    put(a, r0);
    put(a + 12, r1);
    put(a + 24, r2);
    return a;
  }
  float f(uint32_t address) { return load<float>(this->c, address); }
  Vec get(uint32_t address) { return {f(address), f(address + 4), f(address + 8)}; }

  // Calls at the copy's address (C convention; the helpers check ESP and the x87 top).
  template <class R = void, class... A>
  R at(uint32_t address, const A&... args) {
    EXPECT_NE(address, 0u);
    return this->template call_c<R>(address, args...);
  }
};

template <class P>
class SharedMaths : public ::testing::Test {};
using BothCopies = ::testing::Types<game::GameFw, cgame::CgameFw>;
TYPED_TEST_SUITE(SharedMaths, BothCopies);

void expect_near(const Vec& got, const Vec& want, float tolerance, const std::string& what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " [" << i << "]";
}
void expect_bits(const Vec& got, const Vec& want, const std::string& what) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bits(got[i]), bits(want[i])) << what << " [" << i << "] = " << got[i];
}

// While it lives, trace notes print.
class Tracing {
 public:
  Tracing() {
    if (const char* v = std::getenv("RECOMP_TRACE")) previous_ = v;
    setenv("RECOMP_TRACE", "1", 1);
  }
  ~Tracing() {
    if (previous_)
      setenv("RECOMP_TRACE", previous_->c_str(), 1);
    else
      unsetenv("RECOMP_TRACE");
  }

 private:
  std::optional<std::string> previous_;
};

// ---- angles ----

TYPED_TEST(SharedMaths, WrapAngleTo360TruncatesToSixteenBitSteps) {
  MathGuest<TypeParam> g;
  const struct {
    float angle;
    double want;
  } rows[] = {
      {-1.0f, 359.000244140625}, {-90.0f, 270.0}, {360.0f, 0.0},    {180.0f, 180.0},
      {359.999f, 359.9945068359375},  // 65535 steps
      {0.003f, 0.0},             {-0.001f, 0.0},  {720.5f, 0.4998779296875},
      {kNaN, 0.0},               {1e30f, 0.0},    {-1e30f, 0.0},
  };
  for (const auto& r : rows)
    EXPECT_EQ(g.template at<double>(g.m.wrap_angle_to_360, r.angle), r.want) << "angle " << r.angle;
}

TYPED_TEST(SharedMaths, WrapAngleToHalfTurnKeepsOneEightyAndWrapsPastIt) {
  MathGuest<TypeParam> g;
  const struct {
    float angle;
    double want;
  } rows[] = {{180.0f, 180.0}, {180.01f, -179.9945068359375}, {181.0f, -179.000244140625}, {-180.0f, 180.0}};
  for (const auto& r : rows)
    EXPECT_EQ(g.template at<double>(g.m.wrap_angle_to_half_turn, r.angle), r.want) << "angle " << r.angle;
}

TYPED_TEST(SharedMaths, WrappedAngleGapStepsWholeTurnsAndKeepsTheEnds) {
  MathGuest<TypeParam> g;
  const struct {
    float a, b;
    double want;
  } rows[] = {
      {350, -350, -20}, {350, 10, -20},      {10, 350, 20},        {190, 10, 180}, {-721, 0, -1},
      {540, 0, 180},    {-540, 0, -180},     {1e6f, 0, -80},       {-1e6f, 0, 80},
      {-720000, 0, 0},  // many turns: +0 as the last step gives it
  };
  for (const auto& r : rows) {
    const double got = g.template at<double>(g.m.wrapped_angle_gap, r.a, r.b);
    EXPECT_EQ(bits(got), bits(r.want)) << r.a << " - " << r.b << " gave " << got;
  }
  EXPECT_TRUE(std::isnan(g.template at<double>(g.m.wrapped_angle_gap, kNaN, 0.0f)));
}

// The guest's loops never bring an infinite or enormous gap into range; the remainder is given.
TYPED_TEST(SharedMaths, WrappedAngleGapOfAnEndlessGapIsMended) {
  MathGuest<TypeParam> g;
  Tracing tracing;
  double huge = 0, endless = 0;
  const std::string out = recomp::testing::capture_stdout([&] {
    huge = g.template at<double>(g.m.wrapped_angle_gap, 3e38f, -3e38f);
    endless = g.template at<double>(g.m.wrapped_angle_gap, std::numeric_limits<float>::infinity(), 0.0f);
  });
  const double rest = std::fmod(2.0 * 3e38f, 360.0);
  EXPECT_EQ(huge, rest > 180 ? rest - 360 : rest);
  EXPECT_TRUE(std::isnan(endless));
  EXPECT_NE(out.find("WrappedAngleGap: gap 6e+38 taken modulo a turn"), std::string::npos) << out;
  EXPECT_NE(out.find("WrappedAngleGap: gap inf"), std::string::npos) << out;
}

TYPED_TEST(SharedMaths, EulerGap3StoresEachGapAsAFloat) {
  MathGuest<TypeParam> g;
  const uint32_t out = g.vec({9, 9, 9});
  g.at(g.m.euler_gap3, g.vec({350, 10, 0.1f}), g.vec({-350, 350, -721}), out);
  expect_bits(g.get(out), {-20, 20, static_cast<float>(0.1f + 721.0 - 720.0)}, "gaps");
}

TYPED_TEST(SharedMaths, InterpolateAngleCorrectsTheTargetOnceEachWay) {
  MathGuest<TypeParam> g;
  const struct {
    float from, to, fraction;
    double want;
  } rows[] = {{350, 10, 0.5f, 360}, {10, 350, 0.5f, 0}, {0, 900, 0, 0}, {0, 900, 1, 540}, {0, 720, 0.5f, 180}};
  for (const auto& r : rows)
    EXPECT_EQ(g.template at<double>(g.m.interpolate_angle, r.from, r.to, r.fraction), r.want)
        << r.from << " to " << r.to;
}

TEST(GameMaths, WrapAngleNearReferenceMeasuresAgainstTheReference) {
  MathGuest<game::GameFw> g;
  EXPECT_EQ(g.at<double>(g.m.wrap_angle_near_reference, 0.0f, 350.0f, 10.0f, 0.5f), -5.0);
  // Against the base 350 would be corrected; against the reference it is not.
  EXPECT_EQ(g.at<double>(g.m.wrap_angle_near_reference, 100.0f, 350.0f, 200.0f, 1.0f), 350.0);
}

TEST(GameMaths, WrappedAngleBetweenRoundsTheGapToAFloat) {
  MathGuest<game::GameFw> g;
  EXPECT_EQ(g.at<double>(g.m.wrapped_angle_between, 190.0f, 10.0f), 180.0);
  EXPECT_EQ(g.at<double>(g.m.wrapped_angle_between, 10.0f, 190.0f), 180.0);
  // 2^24 + 1 is no float: the gap is 2^24 turned into steps.
  EXPECT_EQ(g.at<double>(g.m.wrapped_angle_between, 16777216.0f, -1.0f),
            g.at<double>(g.m.wrap_angle_to_half_turn, 16777216.0f));
  for (float angle : {181.0f, -180.0f, 12.5f, -0.001f})
    EXPECT_EQ(g.at<double>(g.m.wrap_angle_to_half_turn_single, angle),
              g.at<double>(g.m.wrap_angle_to_half_turn, angle));
}

TYPED_TEST(SharedMaths, DirectionToEulerGivesNegatedPitchAndCountsNaNAsZero) {
  MathGuest<TypeParam> g;
  const struct {
    Vec v, want;
  } rows[] = {
      {{0, 0, 1}, {-90, 0, 0}},     {{0, 0, -1}, {-270, 0, 0}},  {{0, 0, 0}, {-270, 0, 0}},
      {{1, 0, 0}, {-0.0f, 0, 0}},   {{-1, 0, 0}, {-0.0f, 180, 0}}, {{0, 1, 0}, {-0.0f, 90, 0}},
      {{0, -1, 0}, {-0.0f, 270, 0}}, {{kNaN, kNaN, 1}, {-90, 0, 0}},  // a NaN counts as zero
      {{3, 3, 0}, {-0.0f, 45, 0}},
  };
  for (const auto& r : rows) {
    const uint32_t out = g.vec({7, 7, 7});
    g.at(g.m.direction_to_euler, g.vec(r.v), out);
    expect_bits(g.get(out), r.want, "direction (" + std::to_string(r.v[0]) + ", " + std::to_string(r.v[1]) + ", " +
                                        std::to_string(r.v[2]) + ")");
  }
  // A NaN x with y set: the yaw by the sign of y.
  const uint32_t out = g.vec({});
  g.at(g.m.direction_to_euler, g.vec({kNaN, 2, 0}), out);
  EXPECT_EQ(g.get(out)[1], 90.0f);
  // A slight downward tilt: just above -360.
  g.at(g.m.direction_to_euler, g.vec({1, 0, -0.001f}), out);
  EXPECT_EQ(g.get(out)[0], static_cast<float>(-(std::atan2(double(-0.001f), 1.0) * (180 / kPi) + 360)));
}

TEST(GameMaths, DirectionToHeadingIsTheYawAlone) {
  MathGuest<game::GameFw> g;
  const struct {
    Vec v;
    double want;
  } rows[] = {{{0, 0, 5}, 0}, {{0, -2, 0}, 270}, {{0, 3, 0}, 90}, {{-1, 0, 0}, 180}};
  for (const auto& r : rows) EXPECT_EQ(g.at<double>(g.m.direction_to_heading, g.vec(r.v)), r.want);
  EXPECT_DOUBLE_EQ(g.at<double>(g.m.direction_to_heading, g.vec({1, -1, 0})), 315.0);
}

// The sines and cosines land in the copy's scratch floats, one of each per angle.
TYPED_TEST(SharedMaths, EulerToAxisVectorsBuildsRowsFromSinglePrecisionSines) {
  MathGuest<TypeParam> g;
  const uint32_t out = g.alloc(36);
  g.at(g.m.euler_to_axis_vectors, g.vec({0, 90, 0}), out);
  EXPECT_FLOAT_EQ(g.f(out), 6.123234e-17f);  // the float cosine of the double pi/2, not 0
  expect_near(g.get(out), {0, 1, 0}, 1e-7f, "forward");
  expect_near(g.get(out + 12), {-1, 0, 0}, 1e-7f, "left");
  expect_near(g.get(out + 24), {0, 0, 1}, 1e-7f, "up");

  g.at(g.m.euler_to_axis_vectors, g.vec({0, 0, 0}), out);
  expect_bits(g.get(out), {1, 0, -0.0f}, "forward");
  expect_bits(g.get(out + 12), {0, 1, 0}, "left");
  expect_bits(g.get(out + 24), {0, 0, 1}, "up");

  const double p = 10, y = 20, r = 30;
  g.at(g.m.euler_to_axis_vectors, g.vec({float(p), float(y), float(r)}), out);
  const SineScratch s = g.m.axis_scratch;
  const double k = kPi / 180;
  EXPECT_EQ(g.f(s.sin_yaw), float(std::sin(y * k)));
  EXPECT_EQ(g.f(s.cos_yaw), float(std::cos(y * k)));
  EXPECT_EQ(g.f(s.sin_pitch), float(std::sin(p * k)));
  EXPECT_EQ(g.f(s.cos_pitch), float(std::cos(p * k)));
  EXPECT_EQ(g.f(s.sin_roll), float(std::sin(r * k)));
  EXPECT_EQ(g.f(s.cos_roll), float(std::cos(r * k)));
  EXPECT_EQ(g.f(out + 8), -float(std::sin(p * k)));

  g.at(g.m.euler_to_axis_vectors, g.vec({90, 0, 0}), out);
  expect_near(g.get(out), {0, 0, -1}, 1e-7f, "forward pitched down");
}

TYPED_TEST(SharedMaths, EulerToDirectionVectorsComputesTheRollOnlyForSideOrUp) {
  MathGuest<TypeParam> g;
  const SineScratch s = g.m.direction_scratch;
  const uint32_t marker = 0x7FC0DEAD;
  for (uint32_t a : {s.sin_yaw, s.cos_yaw, s.sin_pitch, s.cos_pitch, s.sin_roll, s.cos_roll}) g.words(a, {marker});
  const uint32_t angles = g.vec({10, 20, 30});
  g.at(g.m.euler_to_direction_vectors, angles, 0u, 0u, 0u);
  for (uint32_t a : {s.sin_yaw, s.cos_yaw, s.sin_pitch, s.cos_pitch}) EXPECT_NE(r32(g.c, a), marker);
  EXPECT_EQ(r32(g.c, s.sin_roll), marker);
  EXPECT_EQ(r32(g.c, s.cos_roll), marker);

  const uint32_t forward = g.vec({}), side = g.vec({}), up = g.vec({}), axis = g.alloc(36);
  g.at(g.m.euler_to_direction_vectors, angles, forward, 0u, 0u);
  EXPECT_EQ(r32(g.c, s.sin_roll), marker);
  g.at(g.m.euler_to_axis_vectors, angles, axis);
  expect_bits(g.get(forward), g.get(axis), "forward");

  g.at(g.m.euler_to_direction_vectors, angles, 0u, side, up);
  expect_bits(g.get(side), g.get(axis + 12), "side");
  expect_bits(g.get(up), g.get(axis + 24), "up");
}

TYPED_TEST(SharedMaths, Mat3ToEulerRoundTripsAndClampsAtAQuarterTurn) {
  MathGuest<TypeParam> g;
  const uint32_t m = g.alloc(36), out = g.vec({});
  for (const Vec& a : {Vec{10, 20, 30}, Vec{-45, 170, -120}, Vec{89, -179, 5}, Vec{0, 180, 0}}) {
    g.at(g.m.euler_to_axis_vectors, g.vec(a), m);
    g.at(g.m.mat3_to_euler, m, out);
    expect_near(g.get(out), a, 2e-3f, "round trip");
  }
  // m[0][2] just above 1 is clamped: pitch -90, roll the word 0, yaw from the left row.
  const uint32_t gimbal = g.mat({0, 0, 1.0000001f}, {-0.5f, 0.8660254f, 0}, {0, 0, 1});
  g.words(out + 8, {0x12345678});
  g.at(g.m.mat3_to_euler, gimbal, out);
  EXPECT_FLOAT_EQ(g.get(out)[0], -90.0f);
  EXPECT_FLOAT_EQ(g.get(out)[1], 30.0f);
  EXPECT_EQ(r32(g.c, out + 8), 0u);
}

// ---- vectors and matrices ----

TYPED_TEST(SharedMaths, UnitVectorsLeaveAZeroOrNaNLengthAlone) {
  MathGuest<TypeParam> g;
  const uint32_t v = g.vec({3, 4, 0});
  EXPECT_EQ(g.template at<double>(g.m.vec3_make_unit, v), 5.0);
  expect_bits(g.get(v), {0.6f, 0.8f, 0}, "made unit");
  for (const Vec& still : {Vec{0, 0, 0}, Vec{kNaN, 1, 0}, Vec{-0.0f, 0, -0.0f}}) {
    const uint32_t w = g.vec(still);
    const double length = g.template at<double>(g.m.vec3_make_unit, w);
    EXPECT_TRUE(length == 0 || std::isnan(length));
    expect_bits(g.get(w), still, "unchanged");
  }

  const uint32_t out = g.vec({7, 7, 7});
  EXPECT_EQ(g.template at<double>(g.m.vec3_unit_into, g.vec({0, 0, 0}), out), 0.0);
  expect_bits(g.get(out), {0, 0, 0}, "zero into");
  const uint32_t in = g.vec({0, 3, 4});
  EXPECT_EQ(g.template at<double>(g.m.vec3_unit_into, in, out), 5.0);
  expect_bits(g.get(out), {0, 0.6f, 0.8f}, "unit into");
  expect_bits(g.get(in), {0, 3, 4}, "input");

  EXPECT_EQ(g.template at<double>(g.m.vec3_magnitude, g.vec({2, 3, 6})), 7.0);
}

// Each element is stored before the next reads its inputs.
TYPED_TEST(SharedMaths, Vec3CrossIntoItsFirstInputSeesEachStoredElement) {
  MathGuest<TypeParam> g;
  const uint32_t out = g.vec({});
  g.at(g.m.vec3_cross, g.vec({1, 0, 0}), g.vec({0, 1, 0}), out);
  expect_bits(g.get(out), {0, 0, 1}, "x cross y");
  const uint32_t a = g.vec({1, 2, 3});
  g.at(g.m.vec3_cross, a, g.vec({4, 5, 6}), a);
  expect_bits(g.get(a), {-3, 30, -135}, "out = a");  // not (-3, 6, -3)
}

TYPED_TEST(SharedMaths, ProjectionDividesByTheSquaredLengthTwice) {
  MathGuest<TypeParam> g;
  const uint32_t out = g.vec({});
  g.at(g.m.vec3_project_onto_plane, out, g.vec({1, 2, 3}), g.vec({0, 0, 2}));
  expect_bits(g.get(out), {1, 2, 2.25f}, "on (0, 0, 2)");
  g.at(g.m.vec3_project_onto_plane, out, g.vec({1, 0, 0}), g.vec({2, 0, 0}));
  expect_bits(g.get(out), {0.75f, 0, 0}, "on (2, 0, 0)");

  // A normal of nearly unit length onto itself: the z factor is not rounded, x's is.
  const double nx = 0.6f, nz = 0.8f;
  const double q = 1.0 / ((nx * nx + 0.0) + nz * nz);
  const double d = float(((nz * nz + 0.0) + nx * nx) * q);
  const float z = float(nz - d * (nz * q)), z_rounded = float(nz - d * float(nz * q));
  const float x = float(nx - d * float(nx * q)), x_unrounded = float(nx - d * (nx * q));
  ASSERT_NE(z, z_rounded);
  ASSERT_NE(x, x_unrounded);
  const uint32_t n = g.vec({0.6f, 0, 0.8f});
  g.at(g.m.vec3_project_onto_plane, out, n, n);
  expect_bits(g.get(out), {x, 0, z}, "onto itself");
}

TYPED_TEST(SharedMaths, Vec3PerpendicularProjectsTheAxisOfTheLeastComponent) {
  MathGuest<TypeParam> g;
  const uint32_t out = g.vec({});
  const struct {
    Vec v, want;
  } rows[] = {{{0, 0, 1}, {1, 0, 0}}, {{1, 0, 0}, {0, 1, 0}}, {{0.6f, 0, 0.8f}, {0, 1, 0}}};
  for (const auto& r : rows) {
    g.at(g.m.vec3_perpendicular, out, g.vec(r.v));
    expect_bits(g.get(out), r.want, "perpendicular");
  }
  // No component below 1: the X axis, projected with the non-unit normal and made unit.
  g.at(g.m.vec3_perpendicular, out, g.vec({2, 2, 2}));
  const Vec p = g.get(out);
  EXPECT_GT(p[0], 0.99f);
  EXPECT_LT(p[1], 0.0f);
  EXPECT_NEAR(p[1], p[2], 1e-7f);
  EXPECT_NEAR(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2], 1.0, 1e-6);
  // The first of equal least components wins.
  g.at(g.m.vec3_perpendicular, out, g.vec({0, 0, 0.5f}));
  EXPECT_EQ(g.get(out)[0], 1.0f);
}

TYPED_TEST(SharedMaths, Mat3ApplyToVec3SumsTheRowsInItsOwnOrder) {
  MathGuest<TypeParam> g;
  const uint32_t out = g.vec({});
  g.at(g.m.mat3_apply_to_vec3, g.vec({1, 2, 3}), g.mat({1, 2, 3}, {4, 5, 6}, {7, 8, 9}), out);
  expect_bits(g.get(out), {30, 36, 42}, "v times m");
  // out.x = (y·m10 + z·m20) + x·m00: the two huge terms cancel first.
  const float big = 1073741824.0f;  // 2^30
  g.at(g.m.mat3_apply_to_vec3, g.vec({1, big, big}), g.mat({1, 0, 0}, {big, 0, 0}, {-big, 0, 0}), out);
  EXPECT_EQ(g.get(out)[0], 1.0f);
}

TYPED_TEST(SharedMaths, Mat3ProductAndCopy) {
  MathGuest<TypeParam> g;
  const uint32_t a = g.mat({1, 2, 3}, {4, 5, 6}, {7, 8, 9}), b = g.mat({0, 1, 0}, {1, 0, 0}, {0, 0, 2});
  const uint32_t out = g.alloc(36);
  g.at(g.m.mat3_product, a, b, out);
  expect_bits(g.get(out), {2, 1, 6}, "row 0");
  expect_bits(g.get(out + 12), {5, 4, 12}, "row 1");
  expect_bits(g.get(out + 24), {8, 7, 18}, "row 2");

  const uint32_t copy = g.alloc(36);
  g.words(a + 16, {0x7FC01234});
  g.at(g.m.mat3_copy, a, copy);
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(r32(g.c, copy + 4 * i), r32(g.c, a + 4 * i));
}

TYPED_TEST(SharedMaths, RotationAboutAnAxisTurnsCounterClockwise) {
  MathGuest<TypeParam> g;
  const uint32_t out = g.vec({});
  g.at(g.m.vec3_rotate_about_axis, out, g.vec({0, 0, 1}), g.vec({1, 0, 0}), 90.0f);
  expect_near(g.get(out), {0, 1, 0}, 1e-6f, "x about z");
  g.at(g.m.vec3_rotate_about_axis, out, g.vec({1, 0, 0}), g.vec({0, 1, 0}), 180.0f);
  expect_near(g.get(out), {0, -1, 0}, 1e-6f, "y about x");
  g.at(g.m.vec3_rotate_about_axis, out, g.vec({0, 1, 0}), g.vec({0, 0, 2}), 30.0f);
  expect_near(g.get(out), {1, 0, float(2 * std::cos(kPi / 6))}, 1e-6f, "z about y");
  // At 60 degrees the float angle moves both: the cosine is of the double angle, the sine of the float.
  const double theta = 60 * (kPi / 180);
  g.at(g.m.vec3_rotate_about_axis, out, g.vec({0, 0, 1}), g.vec({1, 0, 0}), 60.0f);
  expect_bits(g.get(out), {float(std::cos(theta)), float(std::sin(double(float(theta)))), 0}, "x about z by 60");
  ASSERT_NE(float(std::cos(theta)), float(std::cos(double(float(theta)))));
  ASSERT_NE(float(std::sin(theta)), float(std::sin(double(float(theta)))));
}

// ---- game only ----

TEST(GameMaths, QuaternionsFromMatricesAndAngles) {
  MathGuest<game::GameFw> g;
  const uint32_t q = g.floats({9, 9, 9, 9});
  const auto quat = [&] { return std::array<float, 4>{g.f(q), g.f(q + 4), g.f(q + 8), g.f(q + 12)}; };
  g.at(g.m.mat3_to_quaternion, g.mat({1, 0, 0}, {0, 1, 0}, {0, 0, 1}), q);
  EXPECT_EQ(quat(), (std::array<float, 4>{0, 0, 0, 1}));
  // A half turn about Z: the diagonal road with Z largest.
  g.at(g.m.mat3_to_quaternion, g.mat({-1, 0, 0}, {0, -1, 0}, {0, 0, 1}), q);
  EXPECT_EQ(quat(), (std::array<float, 4>{0, 0, 1, 0}));

  g.at(g.m.euler_to_quaternion, g.vec({0, 0, 0}), q);
  EXPECT_EQ(r32(g.c, q), 0u);
  EXPECT_EQ(r32(g.c, q + 12), 0x3F800000u);
  // -0.0 is not the word 0: the matrix road, still the identity rotation.
  g.words(q, {1, 1, 1, 1});
  g.at(g.m.euler_to_quaternion, g.vec({-0.0f, 0, 0}), q);
  EXPECT_EQ(quat()[3], 1.0f);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(quat()[i], 0.0f);
  // The rows are the rotation's columns: a yaw of 90 gives the quaternion of -90 about Z.
  g.at(g.m.euler_to_quaternion, g.vec({0, 90, 0}), q);
  const float h = float(std::sqrt(0.5));
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(quat()[i], (std::array<float, 4>{0, 0, -h, h})[i], 1e-6f);
}

TEST(GameMaths, DirectionToTableIndexKeepsTheFirstBestAsAFloat) {
  MathGuest<game::GameFw> g;
  EXPECT_EQ(g.at<int32_t>(g.m.direction_to_table_index, 0u), 0);
  EXPECT_EQ(g.at<int32_t>(g.m.direction_to_table_index, g.vec({0, 0, 0})), 0);
  EXPECT_EQ(g.at<int32_t>(g.m.direction_to_table_index, g.vec({kNaN, 0, 0})), 0);
  const uint32_t table = g.m.direction_table;
  EXPECT_EQ(g.at<int32_t>(g.m.direction_to_table_index, g.vec(g.get(table + 12 * 117))), 117);
  // A tie keeps the earlier entry.
  g.put(table + 12 * 40, {1, 0, 0});
  g.put(table + 12 * 160, {1, 0, 0});
  EXPECT_EQ(g.at<int32_t>(g.m.direction_to_table_index, g.vec({1, 0, 0})), 40);
  // The best so far is a float: 0.5 + 2^-31 beats 0.5 + 2^-30 rounded to 0.5.
  for (uint32_t i = 0; i < 162; ++i) g.put(table + 12 * i, {0, 0, 0});
  g.put(table + 12 * 3, {0.5f, 0, 1});
  g.put(table + 12 * 4, {0.5f, 0, 0.5f});
  EXPECT_EQ(g.at<int32_t>(g.m.direction_to_table_index, g.vec({1, 0, std::ldexp(1.0f, -30)})), 4);
}

TEST(GameMaths, BoundsResetExtendAndRotate) {
  MathGuest<game::GameFw> g;
  const uint32_t mins = g.vec({}), maxs = g.vec({});
  g.at(g.m.reset_bounds, mins, maxs);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(r32(g.c, mins + 4 * i), 0x47C34F80u);
    EXPECT_EQ(r32(g.c, maxs + 4 * i), 0xC7C34F80u);
  }
  g.at(g.m.extend_bounds_by_point, g.vec({kNaN, kNaN, kNaN}), mins, maxs);
  EXPECT_EQ(r32(g.c, mins), 0x47C34F80u);
  g.at(g.m.extend_bounds_by_point, g.vec({5, 5, 5}), mins, maxs);
  expect_bits(g.get(mins), {5, 5, 5}, "mins");
  expect_bits(g.get(maxs), {5, 5, 5}, "maxs");

  const uint32_t yaw90 = g.alloc(36);
  g.at(g.m.euler_to_axis_vectors, g.vec({0, 90, 0}), yaw90);
  g.put(mins, {-1, -2, -3});
  g.put(maxs, {1, 2, 3});
  g.at(g.m.rotate_bounds, yaw90, mins, maxs);
  expect_bits(g.get(mins), {-2, -1, -3}, "rotated mins");
  expect_bits(g.get(maxs), {2, 1, 3}, "rotated maxs");
  g.at(g.m.rotate_bounds, g.mat({1, 0, 0}, {0, 1, 0}, {0, 0, 1}), mins, maxs);
  expect_bits(g.get(mins), {-2, -1, -3}, "identity mins");
}

TEST(GameMaths, SmallVectorRoutines) {
  MathGuest<game::GameFw> g;
  EXPECT_EQ(bits(g.at<double>(g.m.float_absolute, -0.0f)), bits(0.0));
  EXPECT_EQ(g.at<double>(g.m.float_absolute, -2.5f), 2.5);
  const double nan = g.at<double>(g.m.float_absolute, std::bit_cast<float>(0xFFC12345u));
  EXPECT_TRUE(std::isnan(nan));
  EXPECT_FALSE(std::signbit(nan));

  EXPECT_EQ(g.at<double>(g.m.vec3_distance_between, g.vec({1, 2, 3}), g.vec({4, 6, 3})), 5.0);
  // The difference is a float first: 1 - 1e-8 becomes 1.
  EXPECT_EQ(g.at<double>(g.m.vec3_distance_between, g.vec({1e-8f, 0, 0}), g.vec({1, 0, 0})), 1.0);
}

// ---- client game only ----

TEST(CgameMaths, RandomSourceStepsTheCallersSeed) {
  MathGuest<cgame::CgameFw> g;
  const uint32_t seed = g.alloc(4);
  g.words(seed, {0});
  EXPECT_EQ(g.at<uint32_t>(g.m.random_step, seed), 1u);
  EXPECT_EQ(r32(g.c, seed), 1u);
  g.words(seed, {0xFFFFFFFF});
  EXPECT_EQ(g.at<uint32_t>(g.m.random_step, seed), 0xFFFEF234u);
  g.words(seed, {0xFFFFFFFF});
  EXPECT_EQ(g.at<double>(g.m.random_fraction, seed), 0xF234 / 65536.0);
  g.words(seed, {0});
  EXPECT_EQ(g.at<double>(g.m.random_signed_fraction, seed), 2 * (1 / 65536.0 - 0.5));
  EXPECT_EQ(r32(g.c, seed), 1u);
}

TEST(CgameMaths, DirectionFromIndexFallsBackOutsideTheTable) {
  MathGuest<cgame::CgameFw> g;
  const uint32_t out = g.vec({});
  for (int32_t index : {-1, 162, std::numeric_limits<int32_t>::min()}) {
    g.at(g.m.direction_from_index, index, out);
    expect_bits(g.get(out), {0.25f, 0.5f, 0.75f}, "index " + std::to_string(index));
  }
  for (int32_t index : {0, 161}) {
    g.at(g.m.direction_from_index, index, out);
    expect_bits(g.get(out), g.get(g.m.direction_table + 12 * index), "index " + std::to_string(index));
  }
}

TEST(CgameMaths, UnpackBoxBoundsDecodesTheFourFields) {
  MathGuest<cgame::CgameFw> g;
  const struct {
    uint32_t packed;
    Vec mins, maxs;
  } rows[] = {
      {0, {0, 0, -16}, {0, 0, 0}},
      {0x7FFFFFFF, {-511, -255, 15}, {511, 255, 511}},
      {0xFFFFFFFF, {-511, -255, 15}, {511, 255, 511}},
      {3 | 5 << 9 | 7 << 17 | 9u << 22, {-3, -5, -9}, {3, 5, 9}},
  };
  for (const auto& r : rows) {
    const uint32_t mins = g.vec({}), maxs = g.vec({});
    g.at(g.m.unpack_box_bounds, r.packed, mins, maxs);
    expect_bits(g.get(mins), r.mins, "mins");
    expect_bits(g.get(maxs), r.maxs, "maxs");
  }
}

TEST(CgameMaths, IdentityAndQuaternionMatrices) {
  MathGuest<cgame::CgameFw> g;
  const uint32_t m = g.alloc(36);
  for (uint32_t i = 0; i < 9; ++i) g.words(m + 4 * i, {0xFFFFFFFF});
  g.at(g.m.set_identity_axis, m);
  expect_bits(g.get(m), {1, 0, 0}, "row 0");
  expect_bits(g.get(m + 12), {0, 1, 0}, "row 1");
  expect_bits(g.get(m + 24), {0, 0, 1}, "row 2");

  g.at(g.m.quaternion_to_matrix, g.floats({0, 0, 0, 1}), m);
  expect_bits(g.get(m), {1, 0, 0}, "identity 0");
  expect_bits(g.get(m + 12), {0, 1, 0}, "identity 1");
  expect_bits(g.get(m + 24), {0, 0, 1}, "identity 2");
  g.at(g.m.quaternion_to_matrix, g.floats({0, 0, 1, 0}), m);
  expect_bits(g.get(m), {-1, 0, 0}, "half turn 0");
  expect_bits(g.get(m + 12), {0, -1, 0}, "half turn 1");
  expect_bits(g.get(m + 24), {0, 0, 1}, "half turn 2");
}

TEST(CgameMaths, SlerpCopiesEqualQuaternionsAndTakesTheShortWay) {
  MathGuest<cgame::CgameFw> g;
  const uint32_t out = g.floats({9, 9, 9, 9});
  const auto quat = [&] { return std::array<float, 4>{g.f(out), g.f(out + 4), g.f(out + 8), g.f(out + 12)}; };
  // Equal as floats: the words of `to` are copied, -0.0 included.
  const uint32_t to = g.floats({-0.0f, 0, 0, 1});
  g.at(g.m.slerp_quaternions, g.floats({0, 0, 0, 1}), to, 0.5f, out);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(r32(g.c, out + 4 * i), r32(g.c, to + 4 * i));

  const uint32_t identity = g.floats({0, 0, 0, 1});
  const float h = float(std::sqrt(0.5));
  g.at(g.m.slerp_quaternions, identity, g.floats({0, 0, h, h}), 0.5f, out);
  const std::array<float, 4> half_way{0, 0, float(std::sin(kPi / 8)), float(std::cos(kPi / 8))};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(quat()[i], half_way[i], 1e-6f);
  // The same rotation written negated: interpolated toward its negation, so the same result.
  g.at(g.m.slerp_quaternions, identity, g.floats({0, 0, -h, -h}), 0.5f, out);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(quat()[i], half_way[i], 1e-6f);
  // Opposite signs of one rotation blend linearly (1 - cos = 0) toward the negated target.
  g.at(g.m.slerp_quaternions, identity, g.floats({0, 0, 0, -1}), 0.5f, out);
  EXPECT_EQ(quat(), (std::array<float, 4>{0, 0, 0, 1}));
}

}  // namespace
}  // namespace recomp::fw::testing
