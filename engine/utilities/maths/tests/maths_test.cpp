// Tests of the engine's vector, plane, rotation and quaternion maths at the engine's addresses
// (natives without an address through their entries): the worked values as tables, and property
// tests that catch sign and order slips.
#include "engine/utilities/maths/maths.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <utility>

#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kSetIdentityAxisAt = 0x43bee0;
constexpr uint32_t kFloatAbsoluteAt = 0x43c0f0;
constexpr uint32_t kComputePlaneSignMaskAt = 0x43c110;
constexpr uint32_t kClassifyBoxToPlaneAt = 0x43c150;
constexpr uint32_t kRadiusFromBoundsAt = 0x43c3d0;
constexpr uint32_t kClearBoundsAt = 0x43c430;
constexpr uint32_t kExtendBoundsAt = 0x43c460;
constexpr uint32_t kVec3MakeUnitAt = 0x43c4e0;
constexpr uint32_t kVec3MakeUnitIntoAt = 0x43c580;
constexpr uint32_t kVec3CrossAt = 0x43c5f0;
constexpr uint32_t kVec3MagnitudeAt = 0x43c630;
constexpr uint32_t kVec3NegateAt = 0x43c660;
constexpr uint32_t kMat3ApplyToVec3At = 0x43c800;
constexpr uint32_t kQuaternionToMatrixAt = 0x43c980;
constexpr uint32_t kSlerpQuaternionsAt = 0x43ca60;
constexpr uint32_t kClassifyPlaneNormalAt = 0x43ccd0;
constexpr uint32_t kMat3ProductAt = 0x43cd20;
constexpr uint32_t kEulerToAxisVectorsAt = 0x43ce10;
constexpr uint32_t kEulerToDirectionVectorsAt = 0x43cf40;  // EulerToMat3
constexpr uint32_t kMakePerpendicularUnitAt = 0x43d090;

using Vec = std::array<float, 3>;
using Quat = std::array<float, 4>;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kPi = std::numbers::pi;

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

class Maths : public EngineGuest {
 public:
  uint32_t floats(std::initializer_list<float> values) {
    const uint32_t a = alloc(static_cast<uint32_t>(4 * values.size() + 4));
    uint32_t at = a;
    for (float f : values) f32(std::exchange(at, at + 4), f);
    return a;
  }
  uint32_t vec(const Vec& v) { return floats({v[0], v[1], v[2]}); }
  uint32_t quat(const Quat& q) { return floats({q[0], q[1], q[2], q[3]}); }
  uint32_t mat(const Vec& r0, const Vec& r1, const Vec& r2) {
    return floats({r0[0], r0[1], r0[2], r1[0], r1[1], r1[2], r2[0], r2[1], r2[2]});
  }
  uint32_t plane(const Vec& normal, float dist, uint8_t sign_bits) {
    const uint32_t p = floats({normal[0], normal[1], normal[2], dist, 0});
    w8(c, p + Plane::kSignBits, sign_bits);
    return p;
  }
  float f(uint32_t a) { return load<float>(c, a); }
  Vec get(uint32_t a) { return {f(a), f(a + 4), f(a + 8)}; }
  Quat get4(uint32_t a) { return {f(a), f(a + 4), f(a + 8), f(a + 12)}; }
};

void expect_near(const Vec& got, const Vec& want, float tolerance, const std::string& what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " [" << i << "]";
}
void expect_near4(const Quat& got, const Quat& want, float tolerance, const std::string& what) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " [" << i << "]";
}
void expect_bits(const Vec& got, const Vec& want, const std::string& what) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bits(got[i]), bits(want[i])) << what << " [" << i << "] = " << got[i];
}

// ---- vectors and bounds ----

TEST(EngineMaths, UnitVectorsAndTheStatusWordInAx) {
  Maths g;
  const uint32_t top = g.c.top & 7;
  const uint32_t pushed = ((top - 1) & 7) << 11;
  const struct {
    Vec in;
    double length;
    Vec out;
    uint32_t codes;  // C3 0x4000, C2 0x400, C0 0x100 of the zero test
  } rows[] = {{{3, 0, 4}, 5, {0.6f, 0, 0.8f}, 0},
              {{0, 0, 0}, 0, {0, 0, 0}, 0x4000},
              {{-0.0f, 0, 0}, 0, {-0.0f, 0, 0}, 0x4000},
              {{kNaN, 1, 0}, kNaN, {kNaN, 1, 0}, 0x4500}};
  for (const auto& r : rows) {
    const uint32_t v = g.vec(r.in);
    g.c.eax = 0x12345678;
    const double length = g.call_c<double>(kVec3MakeUnitAt, v);
    EXPECT_TRUE(length == r.length || (std::isnan(length) && std::isnan(r.length))) << length;
    expect_bits(g.get(v), r.out, "made unit");
    EXPECT_EQ(g.c.eax, 0x12340000u | pushed | r.codes) << std::hex << g.c.eax;
  }
  // Into: a zero length writes three zero words over whatever out held; the input stays.
  const uint32_t out = g.vec({7, 7, 7});
  EXPECT_EQ(g.call_c<double>(kVec3MakeUnitIntoAt, g.vec({0, 0, 0}), out), 0.0);
  expect_bits(g.get(out), {0, 0, 0}, "zero into");
  const uint32_t in = g.vec({0, 3, 4});
  EXPECT_EQ(g.call_c<double>(kVec3MakeUnitIntoAt, in, out), 5.0);
  expect_bits(g.get(out), {0, 0.6f, 0.8f}, "into");
  expect_bits(g.get(in), {0, 3, 4}, "input");
  EXPECT_EQ(g.call_c<double>(kVec3MakeUnitIntoAt, in, in), 5.0);  // into itself
  expect_bits(g.get(in), {0, 0.6f, 0.8f}, "into itself");
  EXPECT_EQ(g.call_c<double>(kVec3MagnitudeAt, g.vec({2, 3, 6})), 7.0);
}

TEST(EngineMaths, FastInverseSquareRootTakesOneNewtonStep) {
  Maths g;
  const auto inverse = [&](float x) { return recomp::call_c<double, kFastInverseSquareRoot>(g.c, x); };
  EXPECT_NEAR(inverse(4), 0.4991536, 5e-8);
  EXPECT_NEAR(inverse(1), 0.9983071, 5e-8);
  const double at_zero = inverse(0);
  EXPECT_TRUE(std::isfinite(at_zero));
  EXPECT_NEAR(at_zero, 1.9817754e19, 1e12);

  const uint32_t v = g.vec({2, 0, 0});
  recomp::call_c<void, kVec3MakeUnitFast>(g.c, v);
  EXPECT_EQ(g.get(v)[0], float(2 * inverse(4)));
  EXPECT_NEAR(g.get(v)[0], 0.998307f, 1e-6f);
  const uint32_t zero = g.vec({0, 0, 0});
  recomp::call_c<void, kVec3MakeUnitFast>(g.c, zero);
  expect_bits(g.get(zero), {0, 0, 0}, "zero stays zero");
}

TEST(EngineMaths, NormalizeByLargestUsesTheSignedMaximum) {
  Maths g;
  const struct {
    Vec in;
    double largest;
    Vec out;
  } rows[] = {{{2, 4, 1}, 4, {0.5f, 1, 0.25f}},
              {{-1, -2, -4}, -1, {1, 2, 4}},
              {{0, -1, -2}, 0, {0, 0, 0}},
              {{5, 5, 5}, 5, {1, 1, 1}}};
  for (const auto& r : rows) {
    const uint32_t out = g.vec({9, 9, 9});
    EXPECT_EQ((recomp::call_c<double, kVec3NormalizeByLargest>(g.c, g.vec(r.in), out)), r.largest);
    expect_bits(g.get(out), r.out, "scaled");
  }
  const uint32_t v = g.vec({2, 4, 1});
  recomp::call_c<double, kVec3NormalizeByLargest>(g.c, v, v);
  expect_bits(g.get(v), {0.5f, 1, 0.25f}, "in place");
}

TEST(EngineMaths, SmallVectorRoutines) {
  Maths g;
  EXPECT_EQ(bits(float(g.call_c<double>(kFloatAbsoluteAt, -0.0f))), 0u);
  EXPECT_EQ(g.call_c<double>(kFloatAbsoluteAt, -2.5f), 2.5);
  const uint32_t v = g.vec({1, -0.0f, -3});
  g.call_c(kVec3NegateAt, v);
  expect_bits(g.get(v), {-1, 0, 3}, "negated");
  const uint32_t out = g.vec({});
  g.call_c(kVec3CrossAt, g.vec({1, 0, 0}), g.vec({0, 1, 0}), out);
  expect_bits(g.get(out), {0, 0, 1}, "x cross y");
}

TEST(EngineMaths, BoundsClearExtendRadiusAndPack) {
  Maths g;
  const uint32_t mins = g.vec({}), maxs = g.vec({});
  g.call_c(kClearBoundsAt, mins, maxs);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(r32(g.c, mins + 4 * i), 0x47C34F80u);
    EXPECT_EQ(r32(g.c, maxs + 4 * i), 0xC7C34F80u);
  }
  const uint32_t p = g.vec({1, -2, 3});
  g.call_c(kExtendBoundsAt, p, mins, maxs);
  expect_bits(g.get(mins), {1, -2, 3}, "one point: mins");
  expect_bits(g.get(maxs), {1, -2, 3}, "one point: maxs");
  g.call_c(kExtendBoundsAt, g.vec({1, 5, -3}), mins, maxs);
  expect_bits(g.get(mins), {1, -2, -3}, "mins");
  expect_bits(g.get(maxs), {1, 5, 3}, "maxs");

  EXPECT_NEAR(g.call_c<double>(kRadiusFromBoundsAt, g.vec({-16, -16, -24}), g.vec({16, 16, 32})), 39.19, 0.005);
  EXPECT_EQ(g.call_c<double>(kRadiusFromBoundsAt, g.vec({-3, 0, -12}), g.vec({2, 4, 1})), 13.0);

  // The bottom field is mins z plus the supplied offset, 16.
  const auto pack = [&](const Vec& lo, const Vec& hi) {
    return recomp::call_c<uint32_t, kPackBoxExtents>(g.c, g.vec(lo), g.vec(hi));
  };
  EXPECT_EQ(pack({-16, -16, -8}, {16, 16, 32}), 32u << 22 | 8u << 17 | 16u << 9 | 16u);
  const struct {
    float value;
    uint32_t x;
  } xs[] = {{-3.5f, 0}, {16.9f, 16}, {511.9f, 511}, {512, 511}, {600, 511}, {kNaN, 0}};
  for (const auto& k : xs) EXPECT_EQ(pack({0, 0, -16}, {k.value, 0, 0}), k.x) << k.value;
  EXPECT_EQ(pack({0, 0, -16}, {0, 300, 0}), 255u << 9);
  EXPECT_EQ(pack({0, 0, -17}, {0, 0, 0}), 0u);
  EXPECT_EQ(pack({0, 0, 40}, {0, 0, 1000}), 31u << 17 | 511u << 22);
}

// ---- planes ----

TEST(EngineMaths, ClassifyBoxToPlaneCountsTouchingAsFront) {
  Maths g;
  const struct {
    Vec normal;
    uint8_t sign_bits;
    Vec mins, maxs;
    int32_t side;
  } rows[] = {
      {{0, 0, 1}, 0, {-1, -1, 1}, {1, 1, 2}, kBoxFront},
      {{0, 0, 1}, 0, {-1, -1, -2}, {1, 1, -1}, kBoxBehind},
      {{0, 0, 1}, 0, {-1, -1, -1}, {1, 1, 1}, kBoxCrosses},
      {{0, 0, 1}, 0, {-1, -1, 0}, {1, 1, 1}, kBoxFront},     // resting on the plane
      {{0, 0, 1}, 0, {-1, -1, -1}, {1, 1, 0}, kBoxCrosses},  // touching it from behind
      {{0, 0, -1}, 4, {-1, -1, 1}, {1, 1, 2}, kBoxBehind},
      {{-0.6f, 0.8f, 0}, 1, {1, 1, 0}, {2, 2, 1}, kBoxCrosses},
      {{-0.6f, 0.8f, 0}, 1, {-2, 1, 0}, {-1, 2, 1}, kBoxFront},
  };
  for (const auto& r : rows) {
    const uint32_t p = g.plane(r.normal, 0, r.sign_bits);
    EXPECT_EQ(g.call_c<int32_t>(kClassifyBoxToPlaneAt, g.vec(r.mins), g.vec(r.maxs), p), r.side)
        << int(r.sign_bits) << " " << r.mins[2];
  }
  // A distance that is not a number is behind.
  EXPECT_EQ(g.call_c<int32_t>(kClassifyBoxToPlaneAt, g.vec({0, 0, 0}), g.vec({1, 1, 1}), g.plane({0, 0, 1}, kNaN, 0)),
            kBoxBehind);
}

// Sign bits beyond 7 are masked to three bits, with a note.
TEST(EngineMaths, ClassifyBoxToPlaneMasksStraySignBits) {
  Maths g;
  const uint32_t p = g.plane({0, 0, -1}, 0, 4 | 0xF0);
  int32_t side = 0;
  const std::string trace = g.trace_of(
      [&] { side = g.call_c<int32_t>(kClassifyBoxToPlaneAt, g.vec({-1, -1, 1}), g.vec({1, 1, 2}), p); });
  EXPECT_EQ(side, kBoxBehind);
  EXPECT_EQ(trace, "  vorn2.exe: ClassifyBoxToPlane: sign bits 244 masked to 4\n");
}

// The switch against a plain test of all eight corners, on random boxes and planes whose sign
// bits come from ComputePlaneSignMask.
TEST(EngineMaths, ClassifyBoxToPlaneAgreesWithEveryCorner) {
  Maths g;
  std::mt19937 random(27);
  std::uniform_real_distribution<float> coordinate(-10, 10), direction(-1, 1);
  const uint32_t mins = g.vec({}), maxs = g.vec({}), p = g.plane({}, 0, 0);
  int seen[4] = {};
  for (int n = 0; n < 2000; ++n) {
    Vec lo, hi, normal;
    for (int i = 0; i < 3; ++i) {
      const float a = coordinate(random), b = coordinate(random);
      lo[i] = std::min(a, b);
      hi[i] = std::max(a, b);
      normal[i] = n % 7 == 0 && i == n % 3 ? 0.0f : direction(random);
    }
    const float dist = coordinate(random);
    for (int i = 0; i < 3; ++i) {
      g.f32(mins + 4 * i, lo[i]);
      g.f32(maxs + 4 * i, hi[i]);
      g.f32(p + 4 * i, normal[i]);
    }
    g.f32(p + Plane::kDist, dist);
    g.call_c(kComputePlaneSignMaskAt, p);
    bool front = false, behind = false;
    for (int corner = 0; corner < 8; ++corner) {
      double d = 0;
      for (int i = 0; i < 3; ++i) d += double(normal[i]) * ((corner >> i & 1) != 0 ? lo[i] : hi[i]);
      front |= d >= dist;
      behind |= d < dist;
    }
    const int32_t want = (front ? 1 : 0) | (behind ? 2 : 0);
    const int32_t got = g.call_c<int32_t>(kClassifyBoxToPlaneAt, mins, maxs, p);
    ASSERT_EQ(got, want) << n;
    ++seen[got];
  }
  EXPECT_GT(seen[1], 100);
  EXPECT_GT(seen[2], 100);
  EXPECT_GT(seen[3], 100);
}

TEST(EngineMaths, SignMaskTypeAndPlanesFromPoints) {
  Maths g;
  const struct {
    Vec normal;
    uint8_t bits;
  } masks[] = {{{-0.6f, 0.8f, -0.0f}, 1}, {{0.0f, -1.0f, -0.5f}, 6}, {{kNaN, 1, -1}, 5}, {{1, 2, 3}, 0}};
  for (const auto& m : masks) {
    const uint32_t p = g.plane(m.normal, 7, 0xEE);
    w8(g.c, p + Plane::kType, 0x55);
    g.call_c(kComputePlaneSignMaskAt, p);
    EXPECT_EQ(r8(g.c, p + Plane::kSignBits), m.bits) << m.normal[0];
    EXPECT_EQ(r8(g.c, p + Plane::kType), 0x55);  // nothing else changes
  }

  const struct {
    Vec normal;
    uint8_t type;
  } types[] = {{{1, 0, 0}, 0}, {{0, 1, 0}, 1}, {{0, 0, 1}, 2}, {{-1, 0, 0}, 3}, {{0.7071068f, 0.7071068f, 0}, 3},
               {{1, 1, 0}, 0}};
  for (const auto& t : types) {
    g.c.eax = 0xABCDEF99;
    g.call_c(kClassifyPlaneNormalAt, g.vec(t.normal));
    EXPECT_EQ(g.c.eax, 0xABCDEF00u | t.type) << t.normal[0] << " " << t.normal[1];  // AL only
  }

  const uint32_t p = g.plane({5, 5, 5}, 42, 0);
  const auto from = [&](const Vec& a, const Vec& b, const Vec& c) {
    return recomp::call_c<int32_t, kPlaneFromPoints>(g.c, p, g.vec(a), g.vec(b), g.vec(c));
  };
  EXPECT_EQ(from({0, 0, 0}, {1, 1, 1}, {2, 2, 2}), 0);
  EXPECT_EQ(from({1, 2, 3}, {1, 2, 3}, {4, 5, 7}), 0);
  EXPECT_EQ(g.f(p + Plane::kDist), 42.0f);
  EXPECT_EQ(from({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 1);
  expect_bits(g.get(p), {0, 0, -1}, "clockwise from the normal's side");
  EXPECT_EQ(g.f(p + Plane::kDist), 0.0f);
  EXPECT_EQ(from({0, 0, 2}, {0, 1, 2}, {1, 0, 2}), 1);
  expect_bits(g.get(p), {0, 0, 1}, "raised");
  EXPECT_EQ(g.f(p + Plane::kDist), 2.0f);

  const uint32_t out = g.vec({});
  recomp::call_c<void, kProjectPointOnPlane>(g.c, out, g.vec({1, 2, 3}), g.vec({0, 0, 1}));
  expect_bits(g.get(out), {1, 2, 0}, "unit normal");
  recomp::call_c<void, kProjectPointOnPlane>(g.c, out, g.vec({1, 2, 3}), g.vec({0, 0, 2}));
  expect_bits(g.get(out), {1, 2, 2.25f}, "normal of length 2");
}

// ---- rotations ----

TEST(EngineMaths, EulerToAxisVectorsKeepsTheFloatCosineOfAQuarterTurn) {
  Maths g;
  const float c = float(std::cos(kPi / 2));
  ASSERT_NEAR(c, 6.1e-17f, 1e-18f);
  const struct {
    Vec angles;
    Vec forward, left, up;
  } rows[] = {{{0, 90, 0}, {c, 1, 0}, {-1, c, 0}, {0, 0, 1}},
              {{90, 0, 0}, {c, 0, -1}, {0, 1, 0}, {1, 0, c}},
              {{0, 0, 90}, {1, 0, 0}, {0, c, 1}, {0, -1, c}}};
  for (const auto& r : rows) {
    const uint32_t axis = g.alloc(36);
    g.call_c(kEulerToAxisVectorsAt, g.vec(r.angles), axis);
    expect_near(g.get(axis), r.forward, 1e-7f, "forward");
    expect_near(g.get(axis + 12), r.left, 1e-7f, "left");
    expect_near(g.get(axis + 24), r.up, 1e-7f, "up");
  }
  const uint32_t axis = g.alloc(36);
  g.call_c(kEulerToAxisVectorsAt, g.vec({0, 90, 0}), axis);
  EXPECT_EQ(g.f(axis), c);

  // Nothing asked, nothing written; up alone.
  const uint32_t up = g.vec({9, 9, 9}), esp = g.c.esp;
  g.call_c(kEulerToDirectionVectorsAt, g.vec({0, 0, 90}), 0u, 0u, 0u);
  g.call_c(kEulerToDirectionVectorsAt, g.vec({0, 0, 90}), 0u, 0u, up);
  expect_near(g.get(up), {0, -1, c}, 1e-7f, "up alone");
  EXPECT_EQ(g.c.esp, esp);
}

// For many angles the axis is orthonormal and its rows are EulerToDirectionVectors' vectors, bit
// for bit.
TEST(EngineMaths, AxesOfRandomAnglesAreOrthonormalAndMatchTheDirectionVectors) {
  Maths g;
  std::mt19937 random(1027);
  std::uniform_real_distribution<float> angle(-720, 720);
  const uint32_t angles = g.vec({}), axis = g.alloc(36), forward = g.vec({}), left = g.vec({}), up = g.vec({});
  for (int n = 0; n < 500; ++n) {
    for (uint32_t i = 0; i < 3; ++i) g.f32(angles + 4 * i, angle(random));
    g.call_c(kEulerToAxisVectorsAt, angles, axis);
    g.call_c(kEulerToDirectionVectorsAt, angles, forward, left, up);
    expect_bits(g.get(forward), g.get(axis), "forward");
    expect_bits(g.get(left), g.get(axis + 12), "left");
    expect_bits(g.get(up), g.get(axis + 24), "up");
    const Vec rows[3] = {g.get(axis), g.get(axis + 12), g.get(axis + 24)};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const double dot = double(rows[i][0]) * rows[j][0] + double(rows[i][1]) * rows[j][1] +
                           double(rows[i][2]) * rows[j][2];
        ASSERT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-6) << n << " " << i << j;
      }
    // left = up x forward: a right-handed axis.
    const uint32_t cross = g.vec({});
    g.call_c(kVec3CrossAt, axis + 24, axis, cross);
    expect_near(g.get(cross), rows[1], 1e-6f, "up x forward");
  }
}

TEST(EngineMaths, MatrixProductsAndTransposes) {
  Maths g;
  const uint32_t identity = g.alloc(36);
  g.words(identity, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  g.call_c(kSetIdentityAxisAt, identity);
  const uint32_t m = g.mat({1, 2, 3}, {4, 5, 6}, {7, 8, 9}), out = g.alloc(36);
  g.call_c(kMat3ProductAt, identity, m, out);
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(r32(g.c, out + 4 * i), r32(g.c, m + 4 * i));

  const uint32_t axis = g.alloc(36), v = g.vec({});
  g.call_c(kEulerToAxisVectorsAt, g.vec({10, 20, 30}), axis);
  g.call_c(kMat3ApplyToVec3At, g.vec({1, 0, 0}), axis, v);
  expect_bits(g.get(v), g.get(axis), "forward row");
  const uint32_t back = g.vec({});
  recomp::call_c<void, kMat3TransposeApplyToVec3>(g.c, v, axis, back);
  expect_near(g.get(back), {1, 0, 0}, 1e-6f, "back to local");
  // out.x = (v.y m01 + v.z m02) + v.x m00: the two huge terms cancel first.
  const float big = 1073741824.0f;
  recomp::call_c<void, kMat3TransposeApplyToVec3>(g.c, g.vec({1, big, big}), g.mat({1, big, -big}, {}, {}), back);
  EXPECT_EQ(g.get(back)[0], 1.0f);

  const uint32_t copy = g.alloc(36);
  g.words(m + 16, {0x7FC01234});
  recomp::call_c<void, kMat3Copy>(g.c, m, copy);
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(r32(g.c, copy + 4 * i), r32(g.c, m + 4 * i));
}

TEST(EngineMaths, RotationsPerpendicularsAndBases) {
  Maths g;
  const uint32_t out = g.vec({});
  const struct {
    float degrees;
    Vec result;
  } turns[] = {{90, {0, 1, 0}}, {-90, {0, -1, 0}}, {0, {1, 0, 0}}};
  for (const auto& t : turns) {
    recomp::call_c<void, kRotatePointAroundAxis>(g.c, out, g.vec({0, 0, 1}), g.vec({1, 0, 0}), t.degrees);
    expect_near(g.get(out), t.result, 1e-6f, "about z");
  }

  const struct {
    Vec source, result;
  } perpendiculars[] = {{{0, 0, 1}, {1, 0, 0}}, {{1, 0, 0}, {0, 1, 0}}, {{0.6f, 0.8f, 0}, {0, 0, 1}}};
  for (const auto& p : perpendiculars) {
    g.call_c(kMakePerpendicularUnitAt, out, g.vec(p.source));
    expect_bits(g.get(out), p.result, "perpendicular");
  }

  const uint32_t right = g.vec({}), up = g.vec({});
  recomp::call_c<void, kMakeOrthonormalBasis>(g.c, g.vec({0, 0, 1}), right, up);
  expect_bits(g.get(right), {1, -0.0f, 0}, "right");  // -forward.x
  expect_bits(g.get(up), {-0.0f, -1, 0}, "up");
  recomp::call_c<void, kMakeOrthonormalBasis>(g.c, g.vec({1, 0, 0}), right, up);
  expect_bits(g.get(right), {0, -1, 0}, "right of x");
  expect_bits(g.get(up), {-0.0f, 0, 1}, "up of x");
  // Along (1, 1, -1) the starting right is -forward: only rounding is left, made unit along
  // forward one way or the other, and up is nearly zero.
  const float k = float(1 / std::sqrt(3.0));
  recomp::call_c<void, kMakeOrthonormalBasis>(g.c, g.vec({k, k, -k}), right, up);
  const Vec r = g.get(right);
  EXPECT_NEAR(std::fabs(double(r[0]) * k + double(r[1]) * k - double(r[2]) * k), 1.0, 1e-6);
  expect_near(g.get(up), {0, 0, 0}, 1e-6f, "up nearly zero");

  const uint32_t identity = g.alloc(36), mins = g.vec({-1, -2, -3}), maxs = g.vec({1, 2, 3});
  g.call_c(kSetIdentityAxisAt, identity);
  recomp::call_c<void, kRotateBounds>(g.c, identity, mins, maxs);
  expect_bits(g.get(mins), {-1, -2, -3}, "identity mins");
  expect_bits(g.get(maxs), {1, 2, 3}, "identity maxs");
  const uint32_t yaw = g.alloc(36);
  g.call_c(kEulerToAxisVectorsAt, g.vec({0, 90, 0}), yaw);
  recomp::call_c<void, kRotateBounds>(g.c, yaw, mins, maxs);
  expect_near(g.get(mins), {-2, -1, -3}, 1e-6f, "yaw 90 mins");
  expect_near(g.get(maxs), {2, 1, 3}, 1e-6f, "yaw 90 maxs");
}

// ---- quaternions ----

TEST(EngineMaths, QuaternionsAndMatrices) {
  Maths g;
  const float h = 0.7071068f;
  const uint32_t m = g.alloc(36), q = g.quat({9, 9, 9, 9});
  g.call_c(kQuaternionToMatrixAt, g.quat({0, 0, 0, 1}), m);
  expect_bits(g.get(m), {1, 0, 0}, "identity 0");
  expect_bits(g.get(m + 12), {0, 1, 0}, "identity 1");
  expect_bits(g.get(m + 24), {0, 0, 1}, "identity 2");
  g.call_c(kQuaternionToMatrixAt, g.quat({0, 0, -h, h}), m);
  expect_near(g.get(m), {0, 1, 0}, 1e-6f, "yaw 90 forward");
  expect_near(g.get(m + 12), {-1, 0, 0}, 1e-6f, "yaw 90 left");
  expect_near(g.get(m + 24), {0, 0, 1}, 1e-6f, "yaw 90 up");

  const struct {
    std::array<Vec, 3> rows;
    Quat q;
  } back[] = {{{Vec{1, 0, 0}, Vec{0, 1, 0}, Vec{0, 0, 1}}, {0, 0, 0, 1}},
              {{Vec{0, 1, 0}, Vec{-1, 0, 0}, Vec{0, 0, 1}}, {0, 0, -h, h}},
              {{Vec{1, 0, 0}, Vec{0, -1, 0}, Vec{0, 0, -1}}, {1, 0, 0, 0}}};  // half turn about x
  for (const auto& b : back) {
    recomp::call_c<void, kMat3ToQuaternion>(g.c, g.mat(b.rows[0], b.rows[1], b.rows[2]), q);
    expect_near4(g.get4(q), b.q, 1e-6f, "matrix to quaternion");
  }

  g.words(q, {9, 9, 9, 9});
  recomp::call_c<void, kEulerToQuaternion>(g.c, g.vec({0, 0, 0}), q);
  EXPECT_EQ(g.get4(q), (Quat{0, 0, 0, 1}));
  EXPECT_EQ(r32(g.c, q + 12), 0x3F800000u);
  recomp::call_c<void, kEulerToQuaternion>(g.c, g.vec({0, 90, 0}), q);
  expect_near4(g.get4(q), {0, 0, -h, h}, 1e-6f, "yaw 90");
  recomp::call_c<void, kEulerToQuaternion>(g.c, g.vec({-0.0f, 0, 0}), q);  // the general road
  expect_near4(g.get4(q), {0, 0, 0, 1}, 0, "-0 pitch");
}

TEST(EngineMaths, SlerpTakesTheShortWayAndCopiesEqualEnds) {
  Maths g;
  const float h = 0.7071068f;
  const uint32_t out = g.quat({});
  const auto slerp = [&](const Quat& from, const Quat& to, float fraction) {
    g.call_c(kSlerpQuaternionsAt, g.quat(from), g.quat(to), fraction, out);
    return g.get4(out);
  };
  const Quat identity{0, 0, 0, 1}, yaw90{0, 0, -h, h};
  expect_near4(slerp(identity, yaw90, 0.5f), {0, 0, -0.3826834f, 0.9238795f}, 1e-6f, "halfway");
  expect_near4(slerp(identity, yaw90, 0), identity, 1e-6f, "at 0");
  expect_near4(slerp(identity, yaw90, 1), yaw90, 1e-6f, "at 1");
  const Quat odd{0.1f, kNaN, 0.3f, 0.9f};
  const Quat copied = slerp(odd, odd, 0.3f);  // equal ends: the words of to, NaN and all
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bits(copied[i]), bits(odd[i]));
  expect_near4(slerp(yaw90, {0, 0, h, -h}, 0.7f), yaw90, 1e-6f, "to = -from");
}

// Matrix and back gives the quaternion or its negation; slerp reaches both ends.
TEST(EngineMaths, RandomQuaternionsRoundTrip) {
  Maths g;
  std::mt19937 random(4027);
  std::normal_distribution<double> normal;
  const auto random_unit = [&] {
    double c[4], length = 0;
    for (double& e : c) {
      e = normal(random);
      length += e * e;
    }
    length = std::sqrt(length);
    return Quat{float(c[0] / length), float(c[1] / length), float(c[2] / length), float(c[3] / length)};
  };
  const auto dot = [](const Quat& a, const Quat& b) {
    return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2] + double(a[3]) * b[3];
  };
  const uint32_t q = g.quat({}), back = g.quat({}), m = g.alloc(36), other = g.quat({}), out = g.quat({});
  for (int n = 0; n < 300; ++n) {
    const Quat unit = random_unit(), to = random_unit();
    for (int i = 0; i < 4; ++i) {
      g.f32(q + 4 * i, unit[i]);
      g.f32(other + 4 * i, to[i]);
    }
    g.call_c(kQuaternionToMatrixAt, q, m);
    recomp::call_c<void, kMat3ToQuaternion>(g.c, m, back);
    const float sign = dot(g.get4(back), unit) < 0 ? -1.0f : 1.0f;
    const Quat b = g.get4(back);
    expect_near4({sign * b[0], sign * b[1], sign * b[2], sign * b[3]}, unit, 2e-6f, "round trip");

    // At 0 the start; at 1 the end, negated when the ends lie more than a half turn apart.
    g.call_c(kSlerpQuaternionsAt, q, other, 0.0f, out);
    expect_near4(g.get4(out), unit, 1e-6f, "fraction 0");
    g.call_c(kSlerpQuaternionsAt, other, q, 1.0f, out);
    const float flip = dot(to, unit) < 0 ? -1.0f : 1.0f;
    expect_near4(g.get4(out), {flip * unit[0], flip * unit[1], flip * unit[2], flip * unit[3]}, 1e-6f, "fraction 1");
  }
}

}  // namespace
}  // namespace recomp::engine::testing
