// The stage functions: what the generic one binds, draws and skips per stage, and the two fast
// ones.
#include <gtest/gtest.h>

#include "engine/renderer/backend/tests/stages_guest.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kIndexesAt = Tess::at(Tess::kIndexes);
constexpr uint32_t kPositionsAt = Tess::at(Tess::kPositions);
constexpr uint32_t kTexCoordsAt = Tess::at(Tess::kTexCoords);
constexpr uint32_t kGlFloat = 0x1406, kGlUnsignedByte = 0x1401;

struct BatchRun {
  StageGuest s;
  explicit BatchRun(const std::vector<uint32_t>& states = {0x65}) {
    s.vertexes(3);
    s.indexes({0, 1, 2});
    std::vector<uint32_t> stages;
    for (uint32_t state : states) stages.push_back(s.stage(state));
    s.use_stages(stages);
  }
  uint32_t stage(uint32_t k) { return r32(s.c, r32(s.c, Tess::at(Tess::kStages)) + 4 * k); }
  void generic() { s.g.call_c<void>(kDrawStagesGeneric.address); }
  size_t draws() { return s.d.of("DrawBatchElements").size(); }
  std::vector<uint32_t> states() {
    std::vector<uint32_t> out;
    for (const Call& call : s.d.of("SetRenderState")) out.push_back(call.args[0]);
    return out;
  }
};

TEST(DrawStagesGeneric, OneSingleTextureStageBindsItsArraysOnceBeforeTheLock) {
  BatchRun r;
  r.generic();
  const uint32_t layer0 = r.stage(0) + ShaderStage::layer(0);
  const std::vector<Call> expected{
      {"DeformBatchGeometry", {}},
      {"SetCullMode", {0}},
      {"glEnableClientState", {kGlColorArray}},
      {"glColorPointer", {4, kGlUnsignedByte, 0, kStageColorsAt}},
      {"glEnableClientState", {kGlTexCoordArray}},
      {"glTexCoordPointer", {2, kGlFloat, 0, kUnit0}},
      {"glVertexPointer", {3, kGlFloat, 16, kPositionsAt}},
      {"glLockArraysEXT", {0, 3}},
      {"WriteGLLog", {kLockArraysLogText}},
      {"BindLayerImage", {layer0}},
      {"SetRenderState", {0x65}},
      {"DrawBatchElements", {3, kIndexesAt}},
      {"glUnlockArraysEXT", {}},
      {"WriteGLLog", {kUnlockArraysLogText}},
  };
  EXPECT_EQ(r.s.d.calls, expected);
  EXPECT_EQ(r.s.colour(2), 0xffffffffu);  // the stage's colours were made
  EXPECT_EQ(r.s.coord(kUnit0, 2, 0), 20.0f);
  EXPECT_EQ(r32(r.s.c, kArraysBoundOnce), 1u);
}

TEST(DrawStagesGeneric, SeveralStagesOrACollapsedStageBindPerStage) {
  const std::vector<std::string> per_stage{"glEnableClientState", "glColorPointer", "glTexCoordPointer",
                                           "BindLayerImage",      "SetRenderState", "DrawBatchElements"};
  BatchRun two({0x65, 0x22});
  two.generic();
  std::vector<std::string> expected{"DeformBatchGeometry",  "SetCullMode",         "glDisableClientState",
                                    "glDisableClientState", "glVertexPointer",     "glLockArraysEXT",
                                    "WriteGLLog",           "glEnableClientState", "glEnableClientState"};
  for (int k = 0; k < 2; ++k) expected.insert(expected.end(), per_stage.begin(), per_stage.end());
  expected.insert(expected.end(), {"glUnlockArraysEXT", "WriteGLLog"});
  EXPECT_EQ(two.s.d.names(), expected);
  EXPECT_EQ(two.states(), (std::vector<uint32_t>{0x65, 0x22}));
  EXPECT_EQ(r32(two.s.c, kArraysBoundOnce), 0u);

  BatchRun collapsed;
  collapsed.s.two_textures(collapsed.stage(0), 1);
  collapsed.generic();
  const uint32_t layer0 = collapsed.stage(0) + ShaderStage::layer(0), layer1 = layer0 + TextureLayer::kSize;
  const std::vector<Call> stage_calls{
      {"glEnableClientState", {kGlColorArray}},
      {"glColorPointer", {4, kGlUnsignedByte, 0, kStageColorsAt}},
      {"SetRenderState", {0x65}},
      {"glTexCoordPointer", {2, kGlFloat, 0, kUnit0}},
      {"BindLayerImage", {layer0}},
      {"SelectTextureUnit", {1}},
      {"glEnable", {kGlTexture2D}},
      {"glEnableClientState", {kGlTexCoordArray}},
      {"SetTextureEnvMode", {kGlModulate}},
      {"glTexCoordPointer", {2, kGlFloat, 0, kUnit1}},
      {"BindLayerImage", {layer1}},
      {"DrawBatchElements", {3, kIndexesAt}},
      {"glDisable", {kGlTexture2D}},
      {"glDisableClientState", {kGlTexCoordArray}},
      {"SelectTextureUnit", {0}},
  };
  const std::vector<Call>& calls = collapsed.s.d.calls;
  ASSERT_EQ(calls.size(), 9 + stage_calls.size() + 2);
  EXPECT_EQ(std::vector<Call>(calls.begin() + 9, calls.end() - 2), stage_calls);
  EXPECT_EQ(collapsed.s.coord(kUnit1, 1, 0), 12.0f);  // the lightmap pair of vertex 1
}

TEST(DrawStagesGeneric, The2DViewTurnsDepthTestingOffForSingleTextureStagesOnly) {
  BatchRun r({0x65, 0x22});
  r.s.two_textures(r.stage(1), 2);
  w32(r.s.c, kView2DAt, 1);
  r.generic();
  EXPECT_EQ(r.states(), (std::vector<uint32_t>{0x465, 0x22}));
  EXPECT_EQ(r.s.d.of("SetTextureEnvMode"), (std::vector<Call>{{"SetTextureEnvMode", {kGlAdd}}}));
}

TEST(DrawStagesGeneric, StagesSkippedByViewLevelAndDetail) {
  struct Case {
    int32_t alpha;
    float level;
    int32_t detail_only, detail_switch;
    bool drawn;
  };
  const Case cases[] = {
      {19, 0.2f, 0, 0, false}, {19, 0.25f, 0, 0, true}, {20, 0.8f, 0, 0, false},
      {20, 0.75f, 0, 0, true}, {0, 0.0f, 1, 0, false},  {0, 0.0f, 1, 1, true},
  };
  for (const Case& k : cases) {
    BatchRun r({0x65, 0x22});
    w32(r.s.c, r.stage(0) + ShaderStage::kAlphaSource, static_cast<uint32_t>(k.alpha));
    w32(r.s.c, r.stage(0) + ShaderStage::kDetailOnly, static_cast<uint32_t>(k.detail_only));
    r.s.set_variable(kDetailVariable, k.detail_switch);
    r.s.g.f32(kViewAlphaLevelAt, k.level);
    r.generic();
    EXPECT_EQ(r.states(), (k.drawn ? std::vector<uint32_t>{0x65, 0x22} : std::vector<uint32_t>{0x22}))
        << k.alpha << " " << k.level << " " << k.detail_only << " " << k.detail_switch;
  }
}

TEST(DrawStagesGeneric, LightmapDisplayEndsTheLoopAfterTheLightmapStage) {
  for (int32_t display : {0, 1}) {
    BatchRun r({0x65, 0x22, 0x13});
    w32(r.s.c, r.stage(1) + ShaderStage::layer(0) + TextureLayer::kShowsLightmap, 1);
    r.s.set_variable(kLightmapDisplayVariable, display);
    r.generic();
    EXPECT_EQ(r.states(), (display ? std::vector<uint32_t>{0x65, 0x22} : std::vector<uint32_t>{0x65, 0x22, 0x13}));
  }
  // A stage whose lightmap is only marked binds the white image while the switch is on.
  BatchRun r;
  w32(r.s.c, r.stage(0) + ShaderStage::layer(0) + TextureLayer::kAuxLightmapMark, 1);
  r.s.set_variable(kLightmapDisplayVariable, 1);
  r.s.set_variable(kVertexLightVariable, 1);
  r.generic();
  EXPECT_EQ(r.s.d.of("BindImage"), (std::vector<Call>{{"BindImage", {r.s.white_image}}}));
  EXPECT_TRUE(r.s.d.of("BindLayerImage").empty());
}

TEST(DrawStagesGeneric, PolygonOffsetAndFogFactors) {
  BatchRun r;
  w32(r.s.c, r.s.shader + ShaderRecord::kUsesPolygonOffset, 1);
  r.s.g.f32(r32(r.s.c, kPolygonOffsetFactorVariable) + ConsoleVariable::kFloat, -1.0f);
  r.s.g.f32(r32(r.s.c, kPolygonOffsetUnitsVariable) + ConsoleVariable::kFloat, -2.0f);
  r.generic();
  EXPECT_EQ(r.s.d.calls[2], (Call{"glEnable", {0x8037}}));
  EXPECT_EQ(r.s.d.calls[3], (Call{"glPolygonOffset", {fbits(-1.0f), fbits(-2.0f)}}));
  EXPECT_EQ(r.s.d.calls.back(), (Call{"glDisable", {0x8037}}));

  struct Case {
    int32_t fog;
    uint32_t flags;
    bool factors;
  };
  const Case cases[] = {{0, 6, false}, {9999, 4, true}, {9999, 2, false}, {5, 2, true}, {5, 4, false}};
  for (const Case& k : cases) {
    BatchRun f;
    w32(f.s.c, Tess::at(Tess::kFogNumber), static_cast<uint32_t>(k.fog));
    w32(f.s.c, f.s.shader + ShaderRecord::kFogListFlags, k.flags);
    f.generic();
    EXPECT_EQ(f.s.d.of("ComputeBatchFogFactors").size(), k.factors ? 1u : 0u) << k.fog << " " << k.flags;
  }
}

TEST(DrawStagesGeneric, CombinerSetUpAndModeWarnings) {
  struct Case {
    uint32_t state, mode;
    int32_t display, shows_lightmap;
    size_t tex_envs, warnings;
    std::vector<uint32_t> env_modes;
  };
  const Case cases[] = {
      {0x4000, 1, 0, 0, 5 + 7, 0, {kGlCombine}}, {0x4000, 2, 0, 0, 9 + 7, 0, {kGlCombine}},
      {0x4000, 3, 0, 0, 7, 1, {kGlCombine}},     {0x0, 0, 0, 0, 0, 1, {}},
      {0x0, 2, 1, 1, 0, 0, {kGlReplace}},        {0x0, 2, 1, 0, 0, 0, {kGlAdd}},
  };
  for (const Case& k : cases) {
    BatchRun r({k.state});
    r.s.two_textures(r.stage(0), k.mode);
    w32(r.s.c, r.stage(0) + ShaderStage::layer(1) + TextureLayer::kShowsLightmap,
        static_cast<uint32_t>(k.shows_lightmap));
    r.s.set_variable(kLightmapDisplayVariable, k.display);
    r.generic();
    std::vector<uint32_t> modes;
    for (const Call& call : r.s.d.of("SetTextureEnvMode")) modes.push_back(call.args[0]);
    EXPECT_EQ(modes, k.env_modes) << k.state << " " << k.mode;
    EXPECT_EQ(r.s.d.of("glTexEnvf").size(), k.tex_envs) << k.state << " " << k.mode;
    EXPECT_EQ(r.s.d.printed(), std::vector<uint32_t>(k.warnings, kMultitextureModeWarning)) << k.state << " " << k.mode;
    EXPECT_EQ(r.draws(), 1u);
    EXPECT_EQ(r32(r.s.c, kGlCombinerSetup), k.state & 0x4000);
  }
  // The product of the two textures on unit 0, values handed over as floats.
  BatchRun r({0x4000});
  r.s.two_textures(r.stage(0), 1);
  r.generic();
  const auto envs = r.s.d.of("glTexEnvf");
  EXPECT_EQ(envs[0], (Call{"glTexEnvf", {0x2300, 0x8571, fbits(static_cast<float>(kGlModulate))}}));
  EXPECT_EQ(envs[3], (Call{"glTexEnvf", {0x2300, 0x8581, fbits(static_cast<float>(0x84c1))}}));
}

TEST(StageFunctions, LogLinesNameTheShaderWhileGlCallsAreLogged) {
  struct Case {
    uint32_t function, format;
  };
  const Case cases[] = {{kDrawStagesGeneric.address, kGenericStageLogFormat},
                        {kDrawVertexLitStage.address, kVertexLitStageLogFormat},
                        {kDrawLightmappedStage.address, kLightmappedStageLogFormat}};
  for (const Case& k : cases) {
    BatchRun r;
    r.s.two_textures(r.stage(0), 1);
    r.s.g.text(k.format, "<%s>");
    r.s.g.call_c<void>(k.function);
    EXPECT_EQ(r.s.d.of("WriteGLLog").size(), 2u);  // the lock and unlock comments only
    r.s.set_variable(kGlLogFramesVariable, 1);
    r.s.d.calls.clear();
    r.s.g.call_c<void>(k.function);
    const auto logged = r.s.d.of("WriteGLLog");
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(r.s.g.text_at(logged[0].args[0]), "<walls>");
  }
}

// The light pass runs after the stages of every stage function under the same conditions.
TEST(StageFunctions, LightPassOnlyForLitBatchesSortedEarlyEnough) {
  struct Case {
    uint32_t mask, reserved;
    float sort;
    bool pass;
  };
  const Case cases[] = {
      {1, 0, 10.0f, true}, {1, 0, 3.0f, true}, {0, 0, 3.0f, false}, {1, 1, 3.0f, false}, {1, 0, 10.5f, false}};
  for (uint32_t function : {kDrawStagesGeneric.address, kDrawVertexLitStage.address, kDrawLightmappedStage.address}) {
    for (const Case& k : cases) {
      BatchRun r;
      r.s.two_textures(r.stage(0), 1);
      const uint32_t light = r.s.zeroed(SceneLight::kSize);
      r.s.g.f32(light + SceneLight::kIntensity, 4.0f);
      w32(r.s.c, kLightCountAt, 1);
      w32(r.s.c, kLightsAt, light);
      w32(r.s.c, Tess::at(Tess::kLightMask), k.mask);
      w32(r.s.c, Tess::at(Tess::kReserved), k.reserved);
      r.s.g.f32(r.s.shader + ShaderRecord::kSort, k.sort);
      r.s.g.call_c<void>(function);
      EXPECT_EQ(r32(r.s.c, kCountersAt + 28), k.pass ? 3u : 0u) << std::hex << function << std::dec << " " << k.sort;
      EXPECT_EQ(r.s.d.names().back(), "WriteGLLog");  // the unlock comes after the pass
    }
  }
}

TEST(DrawLightmappedStage, MultipliesWhateverTheStageModeSaysUnlessTheLightmapIsShown) {
  for (int32_t display : {0, 1}) {
    BatchRun r;
    r.s.two_textures(r.stage(0), 2);
    r.s.set_variable(kLightmapDisplayVariable, display);
    r.s.g.call_c<void>(kDrawLightmappedStage.address);
    const uint32_t layer0 = r.stage(0) + ShaderStage::layer(0), layer1 = layer0 + TextureLayer::kSize;
    const std::vector<Call> expected{
        {"SetCullMode", {0}},
        {"SetRenderState", {0x100}},
        {"glVertexPointer", {3, kGlFloat, 16, kPositionsAt}},
        {"glEnableClientState", {kGlColorArray}},
        {"glColorPointer", {4, kGlUnsignedByte, 0, Tess::at(Tess::kConstantColors)}},
        {"SelectTextureUnit", {0}},
        {"glEnableClientState", {kGlTexCoordArray}},
        {"BindLayerImage", {layer0}},
        {"glTexCoordPointer", {2, kGlFloat, 16, kTexCoordsAt}},
        {"SelectTextureUnit", {1}},
        {"glEnable", {kGlTexture2D}},
        {"SetTextureEnvMode", {display ? kGlReplace : kGlModulate}},
        {"BindLayerImage", {layer1}},
        {"glEnableClientState", {kGlTexCoordArray}},
        {"glTexCoordPointer", {2, kGlFloat, 16, kTexCoordsAt + 8}},
        {"glLockArraysEXT", {0, 3}},
        {"WriteGLLog", {kLockArraysLogText}},
        {"DrawBatchElements", {3, kIndexesAt}},
        {"glDisable", {kGlTexture2D}},
        {"glDisableClientState", {kGlTexCoordArray}},
        {"SelectTextureUnit", {0}},
        {"glUnlockArraysEXT", {}},
        {"WriteGLLog", {kUnlockArraysLogText}},
    };
    EXPECT_EQ(r.s.d.calls, expected) << display;
  }
}

TEST(DrawVertexLitStage, LightsWithTheEntityRoutineOrTheFallback) {
  BatchRun r;
  r.s.g.call_c<void>(kDrawVertexLitStage.address);
  const std::vector<std::string> tail{
      "SetCullMode",       "glEnableClientState", "glEnableClientState", "glColorPointer", "glTexCoordPointer",
      "glVertexPointer",   "glLockArraysEXT",     "WriteGLLog",          "BindLayerImage", "SetRenderState",
      "DrawBatchElements", "glUnlockArraysEXT",   "WriteGLLog"};
  std::vector<std::string> expected{"LightVerticesFromEntity"};
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(r.s.d.names(), expected);
  EXPECT_EQ(r.s.d.calls[0].args, (std::vector<uint32_t>{kStageColorsAt}));
  EXPECT_EQ(r.s.d.of("glTexCoordPointer")[0].args, (std::vector<uint32_t>{2, kGlFloat, 16, kTexCoordsAt}));
  EXPECT_EQ(r.states(), (std::vector<uint32_t>{0x65}));

  BatchRun lit;
  lit.s.d.routine(0x48e2e0, "entity lighting", 1);
  w32(lit.s.c, kEntityLightingAt, 0x48e2e0);
  lit.s.g.call_c<void>(kDrawVertexLitStage.address);
  EXPECT_EQ(lit.s.d.calls[0], (Call{"entity lighting", {kStageColorsAt}}));
  EXPECT_TRUE(lit.s.d.of("LightVerticesFromEntity").empty());
}

}  // namespace
}  // namespace recomp::engine::testing
