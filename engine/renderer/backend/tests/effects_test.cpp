// Effect-texture files, the list and attaching images; clipped lines and bolts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/renderer/backend/tests/effect_guest.h"

namespace recomp::engine::testing::effect_tests {
namespace {

using E = EffectElement;
using T = EffectTexture;
using Pixels = std::vector<std::pair<int32_t, int32_t>>;

constexpr const char* kName = "fx/a.fxt";

struct Loaded {
  uint32_t pixels, width, height;
};

Loaded load(EffectGuest& t, const std::string& name = kName, uint32_t preset = 0) {
  const uint32_t out = t.g.alloc(12);
  t.g.words(out, {preset, preset, preset});
  t.g.call_c(kLoadEffectTextureFile.address, t.g.put_text(name), out, out + 4, out + 8);
  return {r32(t.c, out), r32(t.c, out + 4), r32(t.c, out + 8)};
}

TEST(EffectFiles, ReadsTheRecordAndItsElementsInFileOrder) {
  EffectGuest t;
  w32(t.c, kSceneTime, 1500);
  t.files[kName] =
      "fx 16 8 2 1 2.9 0 -3\n"
      "3.7 4 5 255 65280 1 2 0.25 0.5 6 7 30 15 45 5 1.5 2.5 3.5 4.5 0.75 1.25 7 1 0 9.5 0 7.9 -7.9 12.5 3.9 1 4 -2\n"
      "1 2\n";
  const Loaded out = load(t);
  EXPECT_EQ(out.width, 16u);
  EXPECT_EQ(out.height, 8u);
  ASSERT_EQ(t.allocated, (std::vector<uint32_t>{16 * 8 * 4}));
  ASSERT_NE(out.pixels, 0u);
  for (uint32_t i = 0; i < 16 * 8 * 4; i += 4) ASSERT_EQ(r32(t.c, out.pixels + i), 0u) << i;
  EXPECT_EQ(t.files_held, 0);

  ASSERT_EQ(t.list_count(), 1u);
  const uint32_t r = t.listed(1);
  EXPECT_EQ(t.name_of(r), kName);
  EXPECT_EQ(t.word(r + T::kImage), 0u);
  const uint32_t own = t.word(r + T::kPixels);
  EXPECT_NE(own, out.pixels);  // the record keeps a buffer of its own
  for (uint32_t i = 0; i < 16 * 8 * 4; i += 4) ASSERT_EQ(r32(t.c, own + i), 0u) << i;
  EXPECT_EQ(std::vector<uint32_t>({t.word(r + T::kBlur), t.word(r + T::kBlurAmount), t.word(r + T::kFade),
                                   t.word(r + T::kFadeAmount)}),
            (std::vector<uint32_t>{1, 2, 0, static_cast<uint32_t>(-3)}));

  ASSERT_EQ(t.word(r + T::kElements + 4), 2u);
  const uint32_t e = t.element_of(r, 1);
  const std::vector<std::pair<uint32_t, float>> floats = {
      {E::kLastEmitTime, 1.5f}, {E::kOrigin, 3},         {E::kOrigin + 4, 4},  {E::kOrigin + 8, 5},
      {E::kSpareRange, 1},      {E::kSpareRange + 4, 2}, {E::kIntervalMin, 0.25f}, {E::kIntervalMax, 0.5f},
      {E::kLifeMin, 6},         {E::kLifeMax, 7},        {E::kAngle, 30},      {E::kAngleSpread, 15},
      {E::kAccelAngle, 45},     {E::kAccelAngleSpread, 5}, {E::kSpeedMin, 1.5f}, {E::kSpeedMax, 2.5f},
      {E::kAccelMin, 3.5f},     {E::kAccelMax, 4.5f},    {E::kWobbleMin, 0.75f}, {E::kWobbleMax, 1.25f},
      {E::kSpareFloat, 9.5f},   {E::kBoltDeviation, 12.5f}, {E::kBaseAccel, 0}, {E::kBaseAccel + 8, 0}};
  for (const auto& [offset, value] : floats) EXPECT_FLOAT_EQ(t.fl(e + offset), value) << offset;
  const std::vector<std::pair<uint32_t, int32_t>> words = {
      {E::kStartColor, 255}, {E::kEndColor, 65280},   {E::kWobble, 1},       {E::kEmitter, 1},
      {E::kHalt, 0},         {E::kBolt, 0},           {E::kBoltLengthMin, 7}, {E::kBoltLengthMax, -7},
      {E::kBoltDepth, 3},    {E::kWander, 1},         {E::kWanderOdds, 4},   {E::kAttraction, -2}};
  for (const auto& [offset, value] : words) EXPECT_EQ(static_cast<int32_t>(t.word(e + offset)), value) << offset;

  // Too few tokens: the rest reads as 0, and the element is still made.
  const uint32_t short_one = t.element_of(r, 2);
  EXPECT_EQ(t.fl(short_one + E::kOrigin + 4), 2.0f);
  EXPECT_EQ(t.word(short_one + E::kAttraction), 0u);
  EXPECT_EQ(t.word(short_one + E::kStartColor), 0u);
  EXPECT_EQ(t.cleared, (std::vector<uint32_t>{e + E::kParticles, short_one + E::kParticles}));
  EXPECT_EQ(t.particles_of(e), 0);
}

TEST(EffectFiles, SizesCountsAndRefusals) {
  struct Case {
    const char* text;  // nullptr: no such file
    uint32_t records, width, height, elements;
    bool mended;
  };
  const std::string element(" 1 1 0 255 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
  const Case cases[] = {
      {nullptr, 0, 0, 0, 0, false},
      {"fx 4 4 0 0 0 0 0", 1, 4, 4, 0, false},
      {"fx 4 4 -2 0 0 0 0", 1, 4, 4, 0, false},
      {"fx 0 4 1 0 0 0 0", 1, 0, 4, 1, false},
      {"fx -5 4 1 0 0 0 0", 1, 0, 4, 1, true},
      {"fx 100000 100000 1 0 0 0 0", 0, 0, 0, 0, true},
      {"", 1, 0, 0, 0, false},
  };
  for (const Case& k : cases) {
    EffectGuest t;
    if (k.text) t.files[kName] = *k.text ? std::string(k.text) + element : std::string();
    Loaded out{};
    const std::string trace = t.g.trace_of([&] { out = load(t); });
    SCOPED_TRACE(k.text ? k.text : "(none)");
    EXPECT_EQ(t.list_count(), k.records);
    EXPECT_EQ(out.width, k.width);
    EXPECT_EQ(out.height, k.height);
    EXPECT_EQ(t.files_held, 0);
    EXPECT_EQ(trace.find("LoadEffectTextureFile") != std::string::npos, k.mended) << trace;
    if (k.records == 0) {
      EXPECT_EQ(out.pixels, 0u);
      EXPECT_TRUE(t.allocated.empty());
      continue;
    }
    EXPECT_EQ(t.word(t.listed(1) + T::kWidth), k.width);
    EXPECT_EQ(t.word(t.listed(1) + T::kElements + 4), k.elements);
  }
}

TEST(EffectFiles, AttachingFindsEveryRecordOfTheNameExactly) {
  EffectGuest t;
  t.files[kName] = "fx 2 2 0 0 0 0 0";
  t.files["fx/b.fxt"] = "fx 2 2 0 0 0 0 0";
  load(t);
  load(t, "fx/b.fxt");
  load(t);  // the same name twice: a second record
  ASSERT_EQ(t.list_count(), 3u);
  t.g.call_c(kAttachEffectTextureImage.address, t.g.put_text("FX/A.FXT"), 0x1000u);
  t.g.call_c(kAttachEffectTextureImage.address, 0u, 0x2000u);
  for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(t.word(t.listed(i) + T::kImage), 0u);
  t.g.call_c(kAttachEffectTextureImage.address, t.g.put_text(kName), 0x3000u);
  EXPECT_EQ(t.word(t.listed(1) + T::kImage), 0x3000u);
  EXPECT_EQ(t.word(t.listed(2) + T::kImage), 0u);
  EXPECT_EQ(t.word(t.listed(3) + T::kImage), 0x3000u);
}

TEST(EffectFiles, TheListIsClearedAtStartAndItsStorageAtExit) {
  EffectGuest t;
  t.g.words(kEffectTextureList, {1, 2, 3});
  t.g.call_c(kConstructEffectTextureList.address);
  EXPECT_EQ(std::vector<uint32_t>({t.word(kEffectTextureList), t.word(kEffectTextureList + 4),
                                   t.word(kEffectTextureList + 8)}),
            (std::vector<uint32_t>{0, 0, 0}));
  t.texture(1, 1);
  t.g.call_c(kDestroyEffectTextureList.address);
  EXPECT_EQ(t.cleared, (std::vector<uint32_t>{kEffectTextureList}));
}

// ---- lines and bolts ----

void line(EffectGuest& t, uint32_t texture, float x0, float y0, float x1, float y1, uint32_t color = 0xff) {
  recomp::call_this<void, kDrawClippedLine>(t.c, texture, effect::vec_arg({x0, y0, 0}), effect::vec_arg({x1, y1, 0}),
                                            color);
}

TEST(EffectLines, RasterisesAndClips) {
  struct Case {
    float x0, y0, x1, y1;
    Pixels lit;
  };
  const Case cases[] = {
      {5, 2, 1, 2, {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {1, 0, 2, 5, {{1, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}, {2, 5}}},  // y-major, the step after half
      {0, 0, 1, 2, {{0, 0}, {1, 1}, {1, 2}}},                          // an error of exactly 0 steps
      {6.9f, 1.9f, 6.2f, 1.1f, {{6, 1}}},                                  // both ends truncated to one pixel
      {-10, 5, 18, 5, {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}}},
      {-2, -2, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {-5, 1, -1, 6, {}},
      {9, 7, 8, 7, {}},  // right of the last column
  };
  for (const Case& k : cases) {
    EffectGuest t;
    const uint32_t texture = t.texture(8, 7);
    line(t, texture, k.x0, k.y0, k.x1, k.y1);
    EXPECT_EQ(t.lit(texture), k.lit) << k.x0 << "," << k.y0 << " to " << k.x1 << "," << k.y1;
  }
}

TEST(EffectLines, FarEndsClipExactly) {
  // The 32-bit products of these ends wrap; clipped exactly the line is the diagonal.
  EffectGuest t;
  const uint32_t texture = t.texture(8, 8);
  const std::string trace = t.g.trace_of([&] { line(t, texture, -100000, -100000, 100000, 100000); });
  EXPECT_EQ(t.lit(texture), (Pixels{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}));
  EXPECT_NE(trace.find("DrawClippedLine"), std::string::npos);
}

void bolt(EffectGuest& t, uint32_t texture, float x0, float y0, float x1, float y1, float deviation, int32_t limit) {
  recomp::call_this<void, kDrawBoltSegment>(t.c, texture, effect::vec_arg({x0, y0, 0}), effect::vec_arg({x1, y1, 0}),
                                            0xffu, deviation, int32_t{0}, limit);
}

TEST(EffectBolts, DepthZeroIsTheStraightLineWithoutADraw) {
  EffectGuest t;
  const uint32_t texture = t.texture(8, 4);
  t.seed(77);
  bolt(t, texture, 0.6f, 1.4f, 3.6f, 1.4f, 45, 0);
  // The half-pixel offset moves 0.6 to 1.1 and 3.6 to 4.1 before truncation.
  EXPECT_EQ(t.lit(texture), (Pixels{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
  EXPECT_EQ(t.next_draw(), t.draw_after(77, 0));
}

TEST(EffectBolts, BendsAtTheFractionTurnedByTheDraw) {
  EffectGuest t;
  // A scale of 0 makes every turn -deviation: the bend lies a quarter turn clockwise on screen.
  t.g.f32(kRandomPhaseScale, 0.0f);
  const uint32_t texture = t.texture(12, 8);
  bolt(t, texture, 2, 6, 10, 6, 90, 1);
  const Pixels lit = t.lit(texture);
  for (const auto& p : Pixels{{2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {10, 6}, {6, 4}})
    EXPECT_NE(std::find(lit.begin(), lit.end(), p), lit.end()) << p.first << "," << p.second;
  EXPECT_EQ(std::find(lit.begin(), lit.end(), std::pair{6, 6}), lit.end());  // not the straight line

  // No deviation: every bend lies on the line; a draw per bend, depth first.
  EffectGuest u;
  const uint32_t straight = u.texture(12, 8);
  u.seed(5);
  recomp::call_this<void, kDrawBoltSegment>(u.c, straight, effect::vec_arg({0, 3, 0}), effect::vec_arg({11, 3, 0}),
                                            0xffu, 0.0f, int32_t{0}, int32_t{3});
  Pixels row;
  for (int32_t x = 0; x < 12; ++x) row.emplace_back(x, 3);
  EXPECT_EQ(u.lit(straight), row);
  EXPECT_EQ(u.next_draw(), u.draw_after(5, 7));
}

TEST(EffectBolts, DepthLimitsOutsideTheRangeEnd) {
  struct Case {
    int32_t limit, draws;
  };
  for (const Case k : {Case{-1, 0}, Case{40, 65535}}) {
    EffectGuest t;
    const uint32_t texture = t.texture(16, 16);
    t.seed(9);
    const std::string trace = t.g.trace_of([&] { bolt(t, texture, 1, 1, 12, 9, 0, k.limit); });
    EXPECT_NE(trace.find("DrawBoltSegment"), std::string::npos);
    EXPECT_EQ(t.next_draw(), t.draw_after(9, k.draws)) << k.limit;
    EXPECT_EQ(t.pixel(texture, 1, 1), 0xffu);
    EXPECT_EQ(t.pixel(texture, 12, 9), 0xffu);
  }
}

}  // namespace
}  // namespace recomp::engine::testing::effect_tests
