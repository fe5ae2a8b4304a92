#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/renderer/backend/tests/batches_guest.h"
#include "engine/renderer/view/records.h"

namespace recomp::engine::testing {
namespace {

// ---- Lattice noise ----

class Noise : public ::testing::Test {
 protected:
  BatchGuest b;
  std::vector<float> values;
  std::vector<uint32_t> perm;

  Noise() {
    // A scrambled permutation and values spread over [-1, 1).
    for (uint32_t i = 0; i < 256; ++i) {
      perm.push_back((i * 167 + 13) & 255);
      values.push_back(static_cast<float>((i * 97) % 256) / 128.0f - 1.0f);
      b.set(kNoisePermutation + 4 * i, perm.back());
      b.g.f32(kNoiseValues + 4 * i, values.back());
    }
  }
  float lattice(int32_t a, int32_t bb, int32_t cc, int32_t d) {
    return values[perm[(a + perm[(bb + perm[(cc + perm[d & 255]) & 255]) & 255]) & 255]];
  }
  double noise(float x, float y, float z, float t) { return b.g.call_c<double>(kEvaluateNoise.address, x, y, z, t); }
};

TEST_F(Noise, IntegerPointsGiveTheirLatticeValue) {
  for (auto [x, y, z, t] : {std::array{3, -2, 7, 1}, std::array{0, 0, 0, 0}, std::array{-300, 511, -1, 256}})
    EXPECT_EQ(noise(x, y, z, t), lattice(x, y, z, t)) << x << " " << y << " " << z << " " << t;
}

TEST_F(Noise, RepeatsEvery256AndTakesTheFloorOfNegatives) {
  EXPECT_EQ(noise(1.5f, 2.25f, -3.75f, 0.5f), noise(257.5f, 2.25f, -3.75f, 0.5f));
  EXPECT_EQ(noise(1.5f, 2.25f, -3.75f, 0.5f), noise(1.5f, 2.25f, 252.25f, -255.5f));
  // x = -0.25 lies between the lattice points -1 and 0, a quarter of the way from 0.
  const double want = 0.75 * lattice(0, 4, 5, 6) + 0.25 * lattice(-1, 4, 5, 6);
  EXPECT_NEAR(noise(-0.25f, 4, 5, 6), want, 1e-6);
}

// Between the lattice points the value is linear in each axis.
TEST_F(Noise, InterpolatesLinearlyInEveryAxis) {
  for (auto [x, y, z, t] : {std::array{0.5f, 0.25f, 0.75f, 0.125f}, std::array{-3.3f, 7.6f, 100.1f, -0.9f}}) {
    double want = 0;
    const auto cell = [](float u) { return static_cast<int32_t>(std::floor(u)); };
    const auto frac = [](float u) { return static_cast<double>(u) - std::floor(u); };
    for (int corner = 0; corner < 16; ++corner) {
      double weight = 1;
      int32_t at[4];
      const float u[4] = {x, y, z, t};
      for (int axis = 0; axis < 4; ++axis) {
        const int bit = corner >> axis & 1;
        at[axis] = cell(u[axis]) + bit;
        weight *= bit ? frac(u[axis]) : 1 - frac(u[axis]);
      }
      want += weight * lattice(at[0], at[1], at[2], at[3]);
    }
    EXPECT_NEAR(noise(x, y, z, t), want, 1e-5) << x << " " << y << " " << z << " " << t;
  }
}

TEST_F(Noise, StaysWithinTheValues) {
  for (int i = 0; i < 200; ++i) {
    const float u = static_cast<float>(i) * 0.37f - 30.0f;
    const double v = noise(u, u * 0.5f, -u, u * 1.7f);
    EXPECT_GE(v, -1.0);
    EXPECT_LT(v, 1.0);
  }
}

// ---- Fading vertex strips ----

constexpr uint32_t strip_at(int32_t i) { return kVertexStripTable + VertexStrip::kSize * static_cast<uint32_t>(i); }
constexpr uint32_t pair_at(int32_t strip, int32_t i) {
  return strip_at(strip) + VertexStrip::kVertexes + StripVertex::kSize * static_cast<uint32_t>(i);
}

class Strips : public ::testing::Test {
 protected:
  BatchGuest b;
  uint32_t a = b.g.alloc(12), bb = b.g.alloc(12);

  Strips() {
    b.print_words = 0;
    b.set(kRenderFrameCount, 1);
    for (uint32_t k = 0; k < 3; ++k) {
      b.g.f32(a + 4 * k, 1.0f + k);
      b.g.f32(bb + 4 * k, 10.0f + k);
    }
  }
  void begin(float time, float fade, int32_t handle = 1) {
    b.g.call_c<void>(kBeginVertexStrip.address, time, fade, handle);
  }
  void add(float stamp) { b.g.call_c<void>(kAddStripVertex.address, a, bb, stamp); }
  int32_t count() { return static_cast<int32_t>(b.word(kStripCount)); }
  int32_t pairs(int32_t strip) { return static_cast<int32_t>(b.word(strip_at(strip) + VertexStrip::kVertexCount)); }
};

TEST_F(Strips, AFrameKeepsItsStripsUntilTheNextFrameBeginsOne) {
  begin(100, 50);
  add(1);
  begin(200, 50);
  add(2);
  add(3);
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(pairs(0), 1);
  EXPECT_EQ(pairs(1), 2);
  EXPECT_EQ(b.word(strip_at(1) + VertexStrip::kSurfaceType), 13u);
  EXPECT_EQ(b.f(strip_at(1) + VertexStrip::kTime), 200.0f);
  EXPECT_EQ(b.f(pair_at(1, 1) + StripVertex::kPointB + 8), 12.0f);
  EXPECT_EQ(b.f(pair_at(1, 1) + StripVertex::kStamp), 3.0f);
  b.set(kRenderFrameCount, 2);
  begin(300, 50);
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(pairs(0), 0);
  EXPECT_EQ(b.word(kStripFrame), 2u);
}

TEST_F(Strips, The33rdStripOfAFrameIsRefusedAndItsPairsGoToThe32nd) {
  for (int i = 0; i < 33; ++i) begin(static_cast<float>(i), 50);
  EXPECT_EQ(count(), 32);
  EXPECT_EQ(b.f(strip_at(31) + VertexStrip::kTime), 31.0f);
  add(5);
  EXPECT_EQ(pairs(31), 1);
}

TEST_F(Strips, FullStripRefusesPairs) {
  begin(0, 50);
  for (int i = 0; i < 1025; ++i) add(static_cast<float>(i));
  EXPECT_EQ(pairs(0), 1024);
}

TEST_F(Strips, NoShaderWithAFadeTimeIsReported) {
  begin(0, 50, -1);
  begin(0, 0, -1);
  begin(0, 50, 0);
  EXPECT_EQ(b.printed(), std::vector<uint32_t>{0x4fa774});
  EXPECT_EQ(b.prints[0].level, 1);
  EXPECT_EQ(count(), 3);  // the strip stays
}

TEST_F(Strips, APairBeforeTheFirstStripIsIgnored) {
  const std::string trace = b.g.trace_of([&] { add(1); });
  EXPECT_NE(trace.find("AddStripVertex"), std::string::npos);
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(b.word(kVertexStripTable - 4), 0u);
}

struct Drawn {
  float s, t, fade;
};

// Draws strip 0 with its shader's batch; what each vertex got.
std::vector<Drawn> draw(BatchGuest& b) {
  b.set(kOverbrightScaleByte, 255);
  b.g.call_c<void>(kStartBatch.address, b.shader(0), 0);
  b.g.call_c<void>(kDrawVertexStrip.address, strip_at(0));
  std::vector<Drawn> out;
  for (uint32_t i = 0; i < b.word(TB::at(TB::kNumVertexes)); ++i)
    out.push_back({b.f(TB::at(TB::kTexCoords) + 16 * i), b.f(TB::at(TB::kTexCoords) + 16 * i + 4),
                   static_cast<float>(r8(b.c, TB::at(TB::kVertexColors) + 4 * i))});
  return out;
}

TEST_F(Strips, PairsFadeWithTheClock) {
  // Clock 100, fade 40: stamps 50 (faded), 70 (1/4 left), 100 (full), 110 (not yet).
  begin(100, 40);
  for (float stamp : {50.0f, 70.0f, 100.0f, 110.0f}) add(stamp);
  const std::vector<Drawn> drawn = draw(b);
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(b.of("EnsureBatchRoom")[0].args, (std::vector<uint32_t>{8, 24}));
  EXPECT_EQ(drawn[0].s, 0.25f);
  EXPECT_EQ(drawn[0].t, 1.0f);
  EXPECT_EQ(drawn[1].t, 0.0f);
  EXPECT_EQ(drawn[0].fade, 63.0f);  // 0.25 x 255
  EXPECT_EQ(drawn[2].s, 0.5f);
  EXPECT_EQ(drawn[2].fade, 255.0f);
  // The later-stamped last pair ends the strip; the two drawn pairs make one strip.
  EXPECT_EQ(pairs(0), 0);
  EXPECT_EQ(b.field(TB::kNumIndexes), 6);
}

TEST_F(Strips, NegativeFadeTimeDrawsEveryPastPairAtFullStrength) {
  begin(100, -40);
  for (float stamp : {0.0f, 90.0f}) add(stamp);
  const std::vector<Drawn> drawn = draw(b);
  ASSERT_EQ(drawn.size(), 4u);
  for (const Drawn& d : drawn) EXPECT_EQ(d.fade, 255.0f);
  EXPECT_EQ(pairs(0), 2);
}

TEST_F(Strips, QueueingAdvancesTheClockByTheSceneTimeBetweenViews) {
  const uint32_t list = b.g.alloc(8 * 16);
  b.set(kSceneDefinition + SceneDefinition::kSurfaces, list);
  b.set(kSceneDefinition + SceneDefinition::kSurfaceCount, 0);
  const uint32_t shader = b.shader(0);
  b.set(shader + ShaderRecord::kSortRank, 3);
  b.set(kShaderCount, 8);
  b.set(kShaderTable + 4 * 5, shader);
  begin(100, 40, 5);
  add(90);
  begin(100, 40, 5);  // empty: not queued
  const uint32_t queue = 0x480fd0;
  struct Step {
    int32_t scene_time;
    float want_clock;
  };
  for (const Step& k : {Step{1000, 100}, Step{1000, 100}, Step{1016, 116}, Step{1010, 110}}) {
    b.set(kSceneTime, static_cast<uint32_t>(k.scene_time));
    b.g.call_c<void>(queue);
    EXPECT_EQ(b.f(strip_at(0) + VertexStrip::kTime), k.want_clock) << k.scene_time;
  }
  EXPECT_EQ(b.word(kSceneDefinition + SceneDefinition::kSurfaceCount), 4u);
  EXPECT_EQ(b.word(list + 4), strip_at(0));
  EXPECT_EQ(b.word(list), (3u << 22) | (1022u << 12));
  EXPECT_EQ(b.word(kCurrentEntityNumber), 1022u);
}

// ---- Numbers drawn in the world ----

class WorldNumber : public ::testing::Test {
 protected:
  BatchGuest b;
  uint32_t lines = b.g.alloc(48 * 64), count = b.g.alloc(4), array = b.g.alloc(4);

  WorldNumber() {
    b.g.text(0x4fa76c, "%%.%df");
    b.variable(kDebugLineLimitVariable, 64);
    b.set(array, lines);
    b.set(count, 0);
    b.set(kRendererImportCopy + 4 * renderer_import::kDebugLineArray, array);
    b.set(kRendererImportCopy + 4 * renderer_import::kDebugLineCount, count);
    // Glyph g is segment g + 1 alone, except glyph 4 (none) and glyph 11 ('-': segments 1 and 2).
    for (uint32_t g = 0; g < 12; ++g)
      for (uint32_t j = 0; j < 8; ++j) b.set(0x4fa51c + 32 * g + 4 * j, j == 0 && g != 4 ? g + 1 : 0);
    b.set(0x4fa51c + 32 * 11 + 4, 2);
    for (uint32_t k = 1; k <= 12; ++k) {
      b.g.f32(0x4fa69c + 16 * k, static_cast<float>(k));  // x1
      b.g.f32(0x4fa69c + 16 * k + 4, 0);                   // y1
      b.g.f32(0x4fa69c + 16 * k + 8, 0);                   // x2
      b.g.f32(0x4fa69c + 16 * k + 12, 1);                  // y2
    }
    b.g.f32(0x4d5f90, 10.0f);  // glyph advance
    b.g.f32(kJoystickAxisLowest, -1.0f);
    // The view's left axis is +y, up +z: the text runs along -y.
    const uint32_t axes = kCurrentView + ViewRecord::kView + Orientation::kAxis;
    for (uint32_t k = 0; k < 9; ++k) b.g.f32(axes + 4 * k, 0);
    b.g.f32(axes + 16, 2.0f);
    b.g.f32(axes + 32, 1.0f);
  }
  // Draws at the origin with size 1; the start points of the lines, as (along the text, up).
  std::vector<std::pair<float, float>> draw(float value, int32_t decimals) {
    const uint32_t at = b.g.alloc(12);
    for (uint32_t k = 0; k < 3; ++k) b.g.f32(at + 4 * k, 0);
    b.set(count, 0);
    b.g.call_c<void>(kDrawWorldNumber.address, at, value, 1.0f, 0.5f, 0.25f, 1.0f, decimals);
    std::vector<std::pair<float, float>> out;
    for (uint32_t i = 0; i < b.word(count); ++i) {
      const uint32_t line = lines + 48 * i;
      out.emplace_back(-b.f(line + 4), b.f(line + 8));
      EXPECT_EQ(b.f(line + 20), 1.0f);  // end: y2 = 1 up
    }
    return out;
  }
};

TEST_F(WorldNumber, IntegersTruncateAndTheTextIsCentred) {
  using P = std::vector<std::pair<float, float>>;
  // "12": glyphs 1 and 2 (segments 2 and 3), cells at -5 and 5 along the text.
  EXPECT_EQ(draw(12.7f, 0), (P{{-5 + 2, 0}, {5 + 3, 0}}));
  EXPECT_EQ(draw(-0.5f, 0), (P{{0 + 1, 0}}));  // "0" alone, centred on the point
  // "-4": the minus sign's two segments, then glyph 4 draws nothing.
  EXPECT_EQ(draw(-4.0f, 0), (P{{-5 + 12, 0}, {-5 + 2, 0}}));
  EXPECT_EQ(b.f(lines + 24), 0.5f);
  EXPECT_EQ(b.f(lines + 36), 1.0f);
}

TEST_F(WorldNumber, DecimalsFormatTheValue) {
  using P = std::vector<std::pair<float, float>>;
  // "1.25": four cells from -15 to 15; glyph 10 ('.') is segment 11.
  EXPECT_EQ(draw(1.25f, 2), (P{{-15 + 2, 0}, {-5 + 11, 0}, {5 + 3, 0}, {15 + 6, 0}}));
}

TEST_F(WorldNumber, AFullDebugListDropsTheRestAndTheCallCompletes) {
  b.variable(kDebugLineLimitVariable, 1);
  using P = std::vector<std::pair<float, float>>;
  EXPECT_EQ(draw(12.0f, 0), (P{{-5 + 2, 0}}));
}

TEST_F(WorldNumber, CharactersWithoutAGlyphDrawNothing) {
  std::vector<std::pair<float, float>> drawn;
  const std::string trace = b.g.trace_of([&] { drawn = draw(std::numeric_limits<float>::infinity(), 1); });
  // The C runtime writes infinity with one decimal as "1.#": the third character has no glyph.
  EXPECT_EQ(drawn, (std::vector<std::pair<float, float>>{{-10 + 2, 0}, {0 + 11, 0}}));
  EXPECT_NE(trace.find("DrawWorldNumber"), std::string::npos);
}

}  // namespace
}  // namespace recomp::engine::testing
