// A stage's colours: the colour and alpha kinds through the image's tables, and the fog
// adjustment.
#include <gtest/gtest.h>

#include "engine/renderer/backend/tests/stages_guest.h"
#include "runtime/testing/test_guest.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kPrevious = 0xaaaaaaaa;

struct ColourRun {
  StageGuest s;
  uint32_t stage = s.stage();
  explicit ColourRun(int32_t vertexes = 3) {
    s.vertexes(vertexes);
    for (uint32_t i = 0; i < 4; ++i) w32(s.c, kStageColorsAt + 4 * i, kPrevious);
    w32(s.c, kOverbrightScaleByte, 2);
    w32(s.c, Tess::at(Tess::kVertexColorsSet), 1);
  }
  void kinds(int32_t colour, int32_t alpha) {
    w32(s.c, stage + ShaderStage::kColorSource, static_cast<uint32_t>(colour));
    w32(s.c, stage + ShaderStage::kAlphaSource, static_cast<uint32_t>(alpha));
  }
  void run() { s.g.call_c<void>(kGenerateStageColors.address, stage); }
};

TEST(GenerateStageColors, LightScaleDecidesBetweenCopyAndScaledChannels) {
  struct Case {
    const char* what;
    float scale;
    int32_t colour, alpha, colours_set;
    uint32_t vertex1;  // vertex 1's colours are 0x11, 0x20, 0x30, 0x40
  };
  const Case cases[] = {
      {"unit: copied, alpha kept", 1.0f, 6, 0, 1, 0x40302011},
      {"half: channels truncated, alpha opaque", 0.5f, 6, 0, 1, 0xff181008},
      {"grey level into all four", 1.0f, 2, 3, 1, 0x02020202},
      {"grey, then opaque alpha", 1.0f, 2, 0, 1, 0xff020202},
      {"white keeps its alpha", 0.5f, 1, 0, 1, 0xffffffff},
      {"inverted without vertex colours, unit", 1.0f, 7, 3, 0, 0xaacfdfee},
      {"inverted, half", 0.5f, 7, 3, 0, 0xaa676f77},
  };
  for (const Case& k : cases) {
    ColourRun r;
    r.s.g.f32(kOverbrightScale, k.scale);
    w32(r.s.c, Tess::at(Tess::kVertexColorsSet), static_cast<uint32_t>(k.colours_set));
    r.kinds(k.colour, k.alpha);
    r.run();
    EXPECT_EQ(r.s.colour(1), k.vertex1) << k.what;
    EXPECT_EQ(r.s.colour(3), kPrevious) << k.what << ": past the batch";
    EXPECT_TRUE(r.s.d.prints.empty()) << k.what;
  }
}

TEST(GenerateStageColors, MissingVertexColoursWarnAndKeepThePreviousColours) {
  ColourRun r;
  w32(r.s.c, Tess::at(Tess::kVertexColorsSet), 0);
  r.s.d.print_words = 1;
  r.kinds(6, 4);  // vertex alpha still runs
  r.run();
  EXPECT_EQ(r.s.d.prints, (std::vector<Print>{{3, kMissingVertexColorsWarning, {r.s.shader}}}));
  EXPECT_EQ(r.s.colour(1), 0x40aaaaaau);
}

TEST(GenerateStageColors, PortalAlphaFollowsTheDistanceToTheView) {
  struct Case {
    float divisor, x;
    uint32_t alpha;
  };
  // The view origin is at x = 10; alpha = distance / divisor as a byte between 0 and the unit.
  const Case cases[] = {{100, 10, 0}, {100, 60, 127}, {100, 110, 255}, {100, 160, 255}, {100, -40, 127}, {-100, 60, 0}};
  for (const Case& k : cases) {
    ColourRun r(1);
    r.s.g.f32(kViewOriginAt, 10.0f);
    r.s.g.f32(r.s.shader + ShaderRecord::kAlphaDistanceDivisor, k.divisor);
    r.s.position(0, k.x, 0, 0);
    r.kinds(1, 8);
    r.run();
    EXPECT_EQ(r.s.colour(0), 0x00ffffffu | k.alpha << 24) << k.divisor << " " << k.x;
  }
}

TEST(GenerateStageColors, RoutineKindsGetTheStageFields) {
  struct Case {
    int32_t colour, alpha;
    float level;
    std::vector<Call> calls;
  };
  ColourRun probe;
  const uint32_t st = probe.stage;
  const uint32_t parms = st + ShaderStage::kAlphaSourceParms, fixed = st + ShaderStage::kFixedColor;
  const Case cases[] = {
      {8, 3, 0, {{"ComputeWaveformColors", {st + ShaderStage::kColorWaveform, kStageColorsAt, 0}}}},
      {9, 3, 0, {{"ComputeWaveformColors", {st + ShaderStage::kColorWaveform, kStageColorsAt, fixed}}}},
      {12, 15, 0, {{"FillWordColors", {kStageColorsAt, fixed}}, {"FillAlpha", {kStageColorsAt, 0x7f}}}},
      {15, 16, 0, {{"FillWordColors", {kStageColorsAt, kDrawColorAt}}, {"FillAlpha", {kStageColorsAt, 0x33}}}},
      {14,
       7,
       0,
       {{"FillFogColorsWithFactors", {kStageColorsAt}},
        {"ComputeWaveformAlpha", {st + ShaderStage::kAlphaWaveform, kStageColorsAt}}}},
      {11,
       6,
       0,
       {{"FillEntityColors", {kStageColorsAt}}, {"ComputeHighlightAlpha", {kStageColorsAt, fbits(0.5f), parms + 8}}}},
      {13,
       9,
       0,
       {{"FillInvertedEntityColors", {kStageColorsAt}},
        {"ComputeFacingAlpha", {kStageColorsAt, fbits(0.25f), fbits(0.5f)}}}},
      {3, 10, 0, {{"ComputeGrazingAlpha", {kStageColorsAt, fbits(0.25f), fbits(0.5f)}}}},
      {3, 19, 0.5f, {{"FillAlpha", {kStageColorsAt, 127}}}},
      {3, 20, 0.25f, {{"FillAlpha", {kStageColorsAt, 191}}}},
      {17, 21, 0, {}},  // outside both tables: nothing
      {0, 1, 0, {{"FillEntityAlpha", {kStageColorsAt}}}},
  };
  for (const Case& k : cases) {
    ColourRun r;
    ASSERT_EQ(r.stage, st);  // each fixture builds the same heap, so the stage lies alike
    r.s.g.f32(parms, 0.25f);
    r.s.g.f32(parms + 4, 0.5f);
    w32(r.s.c, fixed, 0x7f000000);
    w32(r.s.c, kDrawColorAt, 0x33000000);
    r.s.g.f32(kViewAlphaLevelAt, k.level);
    r.kinds(k.colour, k.alpha);
    r.run();
    EXPECT_EQ(r.s.d.calls, k.calls) << k.colour << "/" << k.alpha;
  }
}

TEST(GenerateStageColors, EntityLightingOnlyWithARoutine) {
  ColourRun r;
  r.kinds(10, 0);
  r.run();
  EXPECT_EQ(r.s.colour(0), kPrevious);  // no routine; kind 10 keeps its alpha too
  r.s.d.routine(0x48e6e0, "entity lighting", 1);
  w32(r.s.c, kEntityLightingAt, 0x48e6e0);
  r.run();
  EXPECT_EQ(r.s.d.calls, (std::vector<Call>{{"entity lighting", {kStageColorsAt}}}));
}

TEST(GenerateStageColors, FogRecordColourOfTheBatchFog) {
  ColourRun r;
  const uint32_t world = r.s.zeroed(256), fogs = r.s.zeroed(FogVolume::kSize * 3);
  w32(r.s.c, kWorldPointer, world);
  w32(r.s.c, world + WorldRecord::kFogs, fogs);
  w32(r.s.c, fogs + FogVolume::kSize * 2 + FogVolume::kColor, 0x11223344);
  w32(r.s.c, Tess::at(Tess::kFogNumber), 2);
  r.kinds(5, 3);
  r.run();
  EXPECT_EQ(r.s.colour(0), 0x11223344u);
  EXPECT_EQ(r.s.colour(2), 0x11223344u);
}

TEST(GenerateStageColors, FogAdjustmentByStageList) {
  struct Case {
    int32_t adjust, fog_list;
    const char* routine;
  };
  const Case cases[] = {{1, 1, "ScaleRGBByFogFactors"},
                        {2, 1, "ScaleRGBAByFogFactors"},
                        {3, 1, "ScaleAlphaByFogFactors"},
                        {1, 0, "ScaleRGBByFogCoords"},
                        {2, 0, "ScaleRGBAByFogCoords"},
                        {3, 0, "ScaleAlphaByFogCoords"},
                        {0, 1, nullptr}};
  for (const Case& k : cases) {
    ColourRun r;
    r.kinds(1, 0);
    w32(r.s.c, r.stage + ShaderStage::kFogAdjust, static_cast<uint32_t>(k.adjust));
    w32(r.s.c, r.stage + ShaderStage::kFogListStage, static_cast<uint32_t>(k.fog_list));
    r.run();
    if (k.routine == nullptr) {
      EXPECT_TRUE(r.s.d.calls.empty());
    } else {
      EXPECT_EQ(r.s.d.calls, (std::vector<Call>{{k.routine, {kStageColorsAt}}})) << k.adjust << " " << k.fog_list;
    }
  }
  ColourRun r;
  r.kinds(1, 0);
  w32(r.s.c, r.stage + ShaderStage::kFogAdjust, 4);
  const RendererError e = r.s.d.error_of([&] { r.run(); });
  EXPECT_EQ(e.code, 1);
  EXPECT_EQ(e.format, kFogAdjustErrorFormat);
  EXPECT_EQ(e.arg, 4u);
  EXPECT_EQ(r.s.colour(0), 0xffffffffu);  // the passes before it ran
}

TEST(GenerateStageColors, TheImageTablesChooseTheBlock) {
  ColourRun r;
  w32(r.s.c, 0x47d9f0, stage_tables::color::kDrawColor);  // kind 1 now takes the 2D colour
  r.kinds(1, 0);
  r.run();
  EXPECT_EQ(r.s.d.names(), (std::vector<std::string>{"FillWordColors"}));
  w32(r.s.c, 0x47d9f0, 0x47d424);
  EXPECT_STOP(r.run(), "the jump table at 0x0047d9f0 leads to 0x0047d424 (entry 0), which is no branch known here");
}

}  // namespace
}  // namespace recomp::engine::testing
