#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/renderer/backend/tests/batches_guest.h"

namespace recomp::engine::testing {
namespace {

using Names = std::vector<std::string>;

constexpr uint32_t kCounters = kBackEndStateRecord + BackEndState::kSurfaceCount;
constexpr uint32_t kGlobalFog = kBackEndStateRecord + BackEndState::kViewParameters + ViewRecord::kGlFog;
constexpr uint32_t kGlobalFogOnSky = kBackEndStateRecord + BackEndState::kViewParameters + ViewRecord::kExtraPlanes;
constexpr uint32_t kView2D = kBackEndStateRecord + BackEndState::kProjection2D;
constexpr uint32_t kForcedBits = kGlStateCacheRecord + GlStateCache::kForcedBits;

// ---- StartBatch ----

struct StartCase {
  const char* what;
  int32_t fog;
  bool global_fog, fog_off, sky, fog_on_sky, view_2d, single_entity_lit, gl_fog;
  int32_t want_fog;
  uint32_t want_list;      // ShaderRecord field of the stage list
  const char* want_function;  // "own", "generic" or "glfog"
};

class StartBatchChoice : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartBatchChoice, PicksFogListAndFunction) {
  const StartCase& k = GetParam();
  BatchGuest b;
  const uint32_t own = b.function("own");
  const uint32_t s = b.shader(own);
  b.set(s + ShaderRecord::kDrawsSky, k.sky);
  b.set(s + ShaderRecord::kSingleEntityLitStage, k.single_entity_lit);
  b.set_variable(b.gl_fog, k.gl_fog);
  b.set(kGlobalFog, k.global_fog);
  b.set(kGlobalFogOnSky, k.fog_on_sky);
  b.set(kView2D, k.view_2d);
  b.set_field(TB::kGlobalFogOff, k.fog_off);
  b.fill(7, {0, 1, 2});
  b.set_field(TB::kLightMask, 5);

  b.g.call_c<void>(kStartBatch.address, s, k.fog);

  EXPECT_EQ(b.field(TB::kFogNumber), k.want_fog);
  EXPECT_EQ(b.word(b.at(TB::kStages)), s + k.want_list);
  EXPECT_EQ(b.word(b.at(TB::kNumStages)), b.word(s + k.want_list - 4));
  const std::string function = k.want_function;
  const uint32_t want = function == "own" ? own : function == "glfog" ? kDrawStagesWithGlFog.address
                                                                      : service::kDrawStagesGeneric;
  EXPECT_EQ(b.word(b.at(TB::kStageFunction)), want);
  EXPECT_EQ(b.word(b.at(TB::kShader)), s);
  EXPECT_EQ(b.field(TB::kNumIndexes), 0);
  EXPECT_EQ(b.field(TB::kNumVertexes), 0);
  EXPECT_EQ(b.field(TB::kLightMask), 0);
}

constexpr uint32_t kPlain = ShaderRecord::kStages, kFogged = ShaderRecord::kFogStages,
                   kGlobal = ShaderRecord::kGlobalFogStages;

INSTANTIATE_TEST_SUITE_P(
    Cases, StartBatchChoice,
    ::testing::Values(
        StartCase{"no fog keeps the shader's own function", 0, false, false, false, false, false, false, false, 0,
                  kPlain, "own"},
        StartCase{"fog 5 draws the fog list generically", 5, false, false, false, false, false, false, false, 5,
                  kFogged, "generic"},
        StartCase{"fog 5 on a sky keeps its own function", 5, false, false, true, false, false, false, false, 5,
                  kFogged, "own"},
        StartCase{"global fog takes any batch", 0, true, false, false, false, false, false, false, 9999, kGlobal,
                  "generic"},
        StartCase{"global fog switched off", 3, true, true, false, false, false, false, false, 3, kFogged,
                  "generic"},
        StartCase{"global fog skips 2D", 0, true, false, false, false, true, false, false, 0, kPlain, "own"},
        StartCase{"global fog skips a sky", 0, true, false, true, false, false, false, false, 0, kPlain, "own"},
        StartCase{"global fog on a sky when allowed", 0, true, false, true, true, false, false, false, 9999, kGlobal,
                  "own"},
        StartCase{"entity-lit with GL fog", 0, true, false, false, false, false, true, true, 9999, kPlain, "glfog"},
        StartCase{"entity-lit without GL fog", 0, true, false, false, false, false, true, false, 9999, kGlobal,
                  "generic"}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(StartBatch, VertexColoursValidWithVertexLightingOrHardwareFour) {
  BatchGuest b;
  const uint32_t s = b.shader(b.function("own"));
  b.g.call_c<void>(kStartBatch.address, s, 0);
  EXPECT_EQ(b.field(TB::kVertexColorsSet), 0);
  b.set_variable(b.vertex_light, 1);
  b.g.call_c<void>(kStartBatch.address, s, 0);
  EXPECT_EQ(b.field(TB::kVertexColorsSet), 1);
  b.set_variable(b.vertex_light, 0);
  b.set(kHardwareType, 4);
  b.g.call_c<void>(kStartBatch.address, s, 0);
  EXPECT_EQ(b.field(TB::kVertexColorsSet), 1);
}

// ---- FlushBatch ----

class Flush : public ::testing::Test {
 protected:
  BatchGuest b;
  uint32_t stage = b.function("stage");
  uint32_t shader = b.shader(stage);

  void start(int32_t vertexes, const std::vector<uint32_t>& indexes) {
    b.g.call_c<void>(kStartBatch.address, shader, 0);
    b.fill(vertexes, indexes);
    b.calls.clear();
  }
  void flush() { b.g.call_c<void>(kFlushBatch.address); }
  std::vector<uint32_t> counters() {
    std::vector<uint32_t> out;
    for (uint32_t k = 0; k < 5; ++k) out.push_back(b.word(kCounters + 4 * k));
    return out;
  }
};

TEST_F(Flush, WithoutIndexesDoesNothing) {
  start(5, {});
  flush();
  EXPECT_TRUE(b.calls.empty());
  EXPECT_EQ(counters(), std::vector<uint32_t>(5, 0));
  EXPECT_EQ(b.field(TB::kNumVertexes), 5);
}

TEST_F(Flush, RunsTheStageFunctionCountsAndKeepsTheVertexes) {
  b.set(kCounters + 4, 10);
  start(4, {0, 1, 2, 2, 1, 3});
  b.set_field(TB::kNumStages, 3);
  flush();
  EXPECT_EQ(b.names(), (Names{"stage", "WriteGLLog"}));
  EXPECT_EQ(b.calls.back().args, std::vector<uint32_t>{0x4fa488});
  EXPECT_EQ(counters(), (std::vector<uint32_t>{0, 11, 4, 6, 18}));
  EXPECT_EQ(b.field(TB::kNumIndexes), 0);
  EXPECT_EQ(b.field(TB::kNumVertexes), 4);
  flush();  // nothing left to draw
  EXPECT_EQ(b.calls.size(), 2u);
}

TEST_F(Flush, Holds999VertexesAndReportsAWrittenSentinel) {
  start(999, {0, 1, 998});
  flush();
  EXPECT_EQ(b.names().front(), "stage");

  struct Case {
    const char* what;
    uint32_t address;
    uint32_t value;
    uint32_t text;
  };
  for (const Case& k : {Case{"index sentinel", TB::at(TB::kIndexes) + 4 * 5999, 7, 0x4fa4c0},
                        Case{"vertex sentinel", BatchGuest::position(999), fbits(1.0f), 0x4fa494}}) {
    SCOPED_TRACE(k.what);
    start(3, {0, 1, 2});
    b.set(k.address, k.value);
    const RendererError e = b.error_of([&] { flush(); });
    EXPECT_EQ(e.code, 1);
    EXPECT_EQ(e.format, k.text);
    EXPECT_TRUE(b.of("stage").empty());
    b.set(k.address, 0);
  }
}

TEST_F(Flush, NanInTheVertexSentinelCountsAsCleared) {
  start(3, {0, 1, 2});
  b.g.f32(BatchGuest::position(999), std::numeric_limits<float>::quiet_NaN());
  flush();
  EXPECT_EQ(b.of("stage").size(), 1u);
}

TEST_F(Flush, ShadowVolumeBatchGoesToItsRoutineAndKeepsTheCounts) {
  b.set(kShadowVolumeShader, shader);
  start(3, {0, 1, 2});
  flush();
  EXPECT_EQ(b.names(), Names{"DrawShadowVolumeBatch"});
  EXPECT_EQ(b.field(TB::kNumIndexes), 3);
  EXPECT_EQ(counters(), std::vector<uint32_t>(5, 0));
}

TEST_F(Flush, SortLimitSkipsLaterShadersAndKeepsTheBatch) {
  b.set_variable(b.sort_limit, 3);
  for (float sort : {3.0f, 3.5f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(sort);
    start(3, {0, 1, 2});
    b.g.f32(shader + ShaderRecord::kSort, sort);
    flush();
    const bool drawn = sort == 3.0f;
    EXPECT_EQ(b.of("stage").size(), drawn ? 1u : 0u);
    EXPECT_EQ(b.field(TB::kNumIndexes), drawn ? 0 : 3);
  }
}

// Outline modes with the lock extension: what follows the stage function.
TEST_F(Flush, OutlineModes) {
  struct Case {
    int32_t mode;
    Names want;
  };
  const Names outline = {"glDisableClientState", "glDisableClientState", "glVertexPointer", "glDrawElements"};
  const Names axes = {"SetRenderState", "glDepthRange", "glDisable", "glBegin", "glColor4f", "glVertex3fv",
                      "glVertex3fv", "glColor4f", "glVertex3fv", "glVertex3fv", "glColor4f", "glVertex3fv",
                      "glVertex3fv", "glEnd", "glEnable", "glDepthRange"};
  auto join = [](std::initializer_list<Names> parts) {
    Names out;
    for (const Names& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const Names head = {"stage", "BindImage", "glColor3f"};
  const Names lines_in_front = {"SetRenderState", "glDepthRange"};
  // No lock extension: the outline takes the glArrayElement strips of primitive mode 0.
  const Names tail = {"WriteGLLog"};
  for (const Case& k :
       {Case{1, join({head, {"SetRenderState"}, outline, tail})},
        Case{2, join({head, lines_in_front, outline, axes, tail})},
        Case{3, join({head, lines_in_front, axes, tail})},
        Case{-1, join({head, lines_in_front, outline, {"glDepthRange"}, tail})}}) {
    SCOPED_TRACE(k.mode);
    b.set_variable(b.outline, k.mode);
    start(3, {0, 1, 2});
    b.set(kGlLockArraysEXTCell, 0);
    flush();
    Names want = k.want;
    if (k.mode != 3) {
      // Without the lock extension the outline goes through strips of glArrayElement.
      auto at = std::find(want.begin(), want.end(), "glDrawElements");
      at = want.erase(at);
      want.insert(at, {"glBegin", "glArrayElement", "glArrayElement", "glArrayElement", "glEnd"});
    }
    EXPECT_EQ(b.names(), want);
  }
  // With the extension: locked around one glDrawElements, with its log lines.
  b.set_variable(b.outline, 1);
  start(3, {0, 1, 2});
  b.stdcall(kGlLockArraysEXTCell, "lock", 2);
  b.stdcall(kGlUnlockArraysEXTCell, "unlock", 0);
  flush();
  EXPECT_EQ(b.names(), join({head, {"SetRenderState"}, {"glDisableClientState", "glDisableClientState",
                                                         "glVertexPointer", "lock", "WriteGLLog", "glDrawElements",
                                                         "unlock", "WriteGLLog"},
                             tail}));
  EXPECT_EQ(b.of("SetRenderState")[0].args, std::vector<uint32_t>{0x200});
  EXPECT_EQ(b.of("lock")[0].args, (std::vector<uint32_t>{0, 3}));
  EXPECT_EQ(b.of("glDrawElements")[0].args, (std::vector<uint32_t>{4, 3, 0x1405, TB::kAddress}));
  EXPECT_EQ(b.of("glVertexPointer")[0].args, (std::vector<uint32_t>{3, 0x1406, 16, TB::at(TB::kPositions)}));
}

TEST_F(Flush, OverlaysSkippedIn2DAndWithoutWorld) {
  b.set_variable(b.outline, 1);
  b.set_variable(b.normals, 1);
  for (auto [address, value] : {std::pair{kView2D, 1u}, std::pair{kSceneDefinition + SceneDefinition::kFlags, 1u}}) {
    start(3, {0, 1, 2});
    b.set(address, value);
    flush();
    EXPECT_EQ(b.names(), (Names{"stage", "WriteGLLog"}));
    b.set(address, 0);
  }
}

// The normals overlay walks the vertexes: an unused one gets its line too.
TEST_F(Flush, NormalsForEveryVertex) {
  std::vector<std::vector<float>> points;
  w32(b.c, kGlVertex3fvCell, b.g.thunk("glVertex3fv", [&](CpuContext& cx) {
    const uint32_t p = arg(cx, 1);
    points.push_back({b.f(p), b.f(p + 4), b.f(p + 8)});
    ret(cx, 4);
  }));
  b.set_variable(b.normals, 2);
  start(3, {0, 1, 0});
  for (int32_t i = 0; i < 3; ++i) b.g.f32(TB::at(TB::kNormals) + 16 * static_cast<uint32_t>(i) + 8, 0.5f);
  flush();
  EXPECT_EQ(b.names(), (Names{"stage", "BindImage", "glColor3f", "SetRenderState", "glBegin", "glEnd", "WriteGLLog"}));
  EXPECT_EQ(b.of("SetRenderState")[0].args, std::vector<uint32_t>{0x200});
  ASSERT_EQ(points.size(), 6u);
  EXPECT_EQ(points[4], (std::vector<float>{2, 4, 6}));
  EXPECT_EQ(points[5], (std::vector<float>{2, 4, 7}));  // z + 2 x 0.5

  // Mode 1 draws on top: depth range 0-0 around the lines.
  b.set_variable(b.normals, 1);
  start(1, {0, 0, 0});
  flush();
  EXPECT_EQ(b.of("SetRenderState")[0].args, std::vector<uint32_t>{0x300});
  EXPECT_EQ(b.of("glDepthRange").size(), 2u);
}

TEST(DrawStagesWithGlFog, ForcesFogOnlyWhileTheShaderDraws) {
  BatchGuest b;
  uint32_t seen = 0;
  const uint32_t own = b.function("own", [&](CpuContext& cx) {
    seen = r32(cx, kForcedBits);
    return 0u;
  });
  b.set(kForcedBits, 0x1);
  b.set(TB::at(TB::kShader), b.shader(own));
  b.g.call_c<void>(kDrawStagesWithGlFog.address);
  EXPECT_EQ(seen, 0x8001u);
  EXPECT_EQ(b.word(kForcedBits), 0x1u);
}

// ---- Index drawing ----

// Strips as text: "[0 1 2][3 4 5]" from glBegin/glEnd and the element calls.
std::string strips_of(const BatchGuest& b) {
  std::string out;
  for (const Call& call : b.calls) {
    if (call.name == "glBegin") out += "[";
    if (call.name == "glEnd") out += "]";
    if (call.name == "element") out += (out.back() == '[' ? "" : " ") + std::to_string(call.args[0]);
  }
  return out;
}

TEST(DrawElementsAsStrips, JoinsTrianglesThatContinueAStrip) {
  struct Case {
    std::vector<uint32_t> indexes;
    std::string want;
  };
  for (const Case& k : {Case{{0, 1, 2}, "[0 1 2]"}, Case{{0, 1, 2, 2, 1, 3, 2, 3, 4}, "[0 1 2 3 4]"},
                        Case{{0, 1, 2, 0, 2, 3}, "[0 1 2][0 2 3]"},
                        Case{{0, 1, 2, 2, 1, 3, 5, 6, 7, 7, 6, 8}, "[0 1 2 3][5 6 7 8]"},
                        Case{{0, 1, 2, 1, 2, 3}, "[0 1 2][1 2 3]"},
                        // After an odd step only (R, S, T) continues: (3, 1, 4) would turn the winding.
                        Case{{0, 1, 2, 2, 1, 3, 3, 1, 4}, "[0 1 2 3][3 1 4]"}}) {
    BatchGuest b;
    const uint32_t element = b.g.thunk("element", [&](CpuContext& cx) {
      b.calls.push_back({"element", {arg(cx, 1)}});
      ret(cx, 4);
    });
    const uint32_t list = b.g.alloc(4 * static_cast<uint32_t>(k.indexes.size()));
    for (size_t i = 0; i < k.indexes.size(); ++i) b.set(list + 4 * static_cast<uint32_t>(i), k.indexes[i]);
    b.g.call_c<void>(kDrawElementsAsStrips.address, static_cast<int32_t>(k.indexes.size()), list, element);
    EXPECT_EQ(strips_of(b), k.want);
  }
}

TEST(DrawBatchElements, PrimitiveModes) {
  struct Case {
    int32_t mode;
    bool lock;
    Names want;
  };
  const Names array_strip = {"glBegin", "glArrayElement", "glArrayElement", "glArrayElement", "glEnd"};
  const Names vertex = {"glColor4ubv", "glTexCoord2fv", "glVertex3fv"};
  Names emitted = {"glBegin"};
  for (int k = 0; k < 3; ++k) emitted.insert(emitted.end(), vertex.begin(), vertex.end());
  emitted.push_back("glEnd");
  for (const Case& k : {Case{0, true, {"glDrawElements"}}, Case{0, false, array_strip}, Case{1, true, array_strip},
                        Case{2, false, {"glDrawElements"}}, Case{3, true, emitted}, Case{4, true, {}},
                        Case{-1, true, {}}}) {
    SCOPED_TRACE(k.mode);
    BatchGuest b;
    b.set_variable(b.primitive, k.mode);
    if (k.lock) b.set(kGlLockArraysEXTCell, b.function("lock"));
    b.fill(3, {0, 1, 2});
    b.g.call_c<void>(kDrawBatchElements.address, 3, TB::kAddress);
    EXPECT_EQ(b.names(), k.want);
  }
}

TEST(EmitBatchVertex, UnitOneSendsBothCoordinatePairs) {
  BatchGuest b;
  const uint32_t coords = TB::at(TB::kStageTexCoords) + 8 * 7;
  b.g.f32(coords, 0.25f);
  b.g.f32(coords + 4, 0.5f);
  b.g.f32(coords + 8000, 2.0f);
  b.g.f32(coords + 8004, 4.0f);
  b.g.call_std<void>(kEmitBatchVertex.address, 7);
  EXPECT_EQ(b.calls, (std::vector<Call>{{"glColor4ubv", {TB::at(TB::kStageColors) + 28}},
                                        {"glTexCoord2fv", {coords}},
                                        {"glVertex3fv", {BatchGuest::position(7)}}}));
  b.calls.clear();
  b.set(kGlStateCacheRecord + GlStateCache::kCurrentUnit, 1);
  b.g.call_std<void>(kEmitBatchVertex.address, 7);
  EXPECT_EQ(b.of("glMultiTexCoord2fARB"),
            (std::vector<Call>{{"glMultiTexCoord2fARB", {0x84c0, fbits(0.25f), fbits(0.5f)}},
                               {"glMultiTexCoord2fARB", {0x84c1, fbits(2.0f), fbits(4.0f)}}}));
}

TEST(BindLayerImage, AnimationFrames) {
  struct Case {
    const char* what;
    int32_t images;
    bool clamp;
    int32_t entity_frame;  // 99: from the time
    uint32_t want;
  };
  // Shader time 2.6 s at speed 2 and a scale of 1024: frame 5.
  for (const Case& k : {Case{"one image", 1, false, 99, 0}, Case{"wraps", 4, false, 99, 1},
                        Case{"clamps", 4, true, 99, 3}, Case{"clamps at the count", 4, true, 4, 3},
                        Case{"entity frame", 4, false, 6, 2},
                        Case{"negative entity frame", 4, false, -3, 0}}) {
    SCOPED_TRACE(k.what);
    BatchGuest b;
    const uint32_t layer = b.g.alloc(TextureLayer::kSize);
    std::memset(guest_span(b.c, layer, TextureLayer::kSize), 0, TextureLayer::kSize);
    for (uint32_t i = 0; i < 4; ++i) b.set(layer + 4 * i, 0x1000 + i);
    b.set(layer + TextureLayer::kNumAnimationImages, static_cast<uint32_t>(k.images));
    b.g.f32(layer + TextureLayer::kAnimationRate, 2.0f);
    b.g.f32(0x4d5f80, 1024.0f);
    b.g.f32(kShaderTime, 2.6f);
    if (k.clamp) w8(b.c, layer + TextureLayer::kAnimationFlags, 1);
    if (k.entity_frame != 99) {
      const uint32_t entity = b.g.alloc(128);
      b.set(layer + TextureLayer::kFrameFromEntity, 1);
      w16(b.c, entity + 90, static_cast<uint16_t>(k.entity_frame));
      b.set(kBackEndStateRecord + BackEndState::kCurrentEntity, entity);
    }
    b.g.call_c<void>(kBindLayerImage.address, layer);
    ASSERT_EQ(b.of("BindImage").size(), 1u);
    EXPECT_EQ(b.of("BindImage")[0].args[0], 0x1000 + k.want);
  }
}

// ---- Immediate mode ----

std::vector<uint32_t> indexes_of(BatchGuest& b, int32_t count) {
  std::vector<uint32_t> out;
  for (int32_t i = 0; i < count; ++i) out.push_back(b.word(TB::at(TB::kIndexes) + 4 * static_cast<uint32_t>(i)));
  return out;
}

TEST(FlushBatchAsStrip, IndexesTheVertexesAsOneStripThenFlushes) {
  struct Case {
    int32_t vertexes;
    std::vector<uint32_t> want;
  };
  for (const Case& k : {Case{2, {}}, Case{3, {0, 1, 2}}, Case{4, {0, 1, 2, 2, 1, 3}},
                        Case{5, {0, 1, 2, 2, 1, 3, 2, 3, 4}}}) {
    BatchGuest b;
    int32_t seen = -1;
    const uint32_t s = b.shader(b.function("stage", [&](CpuContext& cx) {
      seen = static_cast<int32_t>(r32(cx, TB::at(TB::kNumIndexes)));
      return 0u;
    }));
    b.g.call_c<void>(kStartImmediateBatch.address, s, 0);
    for (int32_t i = 0; i < k.vertexes; ++i) b.g.call_c<void>(kAddBatchVertex2.address, 1.0f * i, 0.0f);
    b.g.call_c<void>(kFlushBatchAsStrip.address);
    EXPECT_EQ(seen, k.want.empty() ? -1 : static_cast<int32_t>(k.want.size()));
    EXPECT_EQ(indexes_of(b, static_cast<int32_t>(k.want.size())), k.want);
    EXPECT_EQ(b.field(TB::kNumIndexes), 0);
  }
}

TEST(EndBatchStrip, StripsAfterEarlierVertexesAndDropsShortOnes) {
  BatchGuest b;
  b.g.call_c<void>(kStartImmediateBatch.address, b.shader(0), 0);
  b.g.call_c<void>(kAddBatchVertex2.address, 0.0f, 0.0f);
  b.g.call_c<void>(kBeginBatchStrip.address);
  for (int i = 0; i < 4; ++i) b.g.call_c<void>(kAddBatchVertex2.address, 1.0f, 1.0f);
  b.g.call_c<void>(kEndBatchStrip.address);
  EXPECT_EQ(b.field(TB::kNumIndexes), 6);
  EXPECT_EQ(indexes_of(b, 6), (std::vector<uint32_t>{1, 2, 3, 3, 2, 4}));

  b.g.call_c<void>(kBeginBatchStrip.address);
  b.g.call_c<void>(kAddBatchVertex2.address, 1.0f, 1.0f);
  b.g.call_c<void>(kAddBatchVertex2.address, 1.0f, 1.0f);
  b.g.call_c<void>(kEndBatchStrip.address);
  EXPECT_EQ(b.field(TB::kNumVertexes), 5);
  EXPECT_EQ(b.field(TB::kNumIndexes), 6);
}

TEST(AddBatchVertex, TakesTheCurrentColourAndCoordinates) {
  BatchGuest b;
  b.g.call_c<void>(kStartImmediateBatch.address, b.shader(0), 0);
  b.set(kImmediateColor, 0x11223344);
  b.g.call_c<void>(kSetBatchTexCoords.address, 0.25f, 0.75f);
  const uint32_t point = b.g.alloc(12);
  b.g.f32(point, 7.0f);
  b.g.f32(point + 4, 8.0f);
  b.g.f32(point + 8, 9.0f);
  b.g.f32(BatchGuest::position(0) + 12, 42.0f);
  b.g.f32(BatchGuest::position(1) + 8, 42.0f);
  b.g.call_c<void>(kAddBatchVertexV.address, point);
  b.g.call_c<void>(kAddBatchVertex2.address, 1.0f, 2.0f);
  b.g.call_c<void>(kAddBatchVertex3.address, 4.0f, 5.0f, 6.0f);
  EXPECT_EQ(b.field(TB::kNumVertexes), 3);
  EXPECT_EQ(b.field(TB::kVertexColorsSet), 1);
  auto pos = [&](int32_t i) {
    const uint32_t p = BatchGuest::position(i);
    return std::vector<float>{b.f(p), b.f(p + 4), b.f(p + 8), b.f(p + 12)};
  };
  EXPECT_EQ(pos(0), (std::vector<float>{7, 8, 9, 42}));  // the fourth float is left alone
  EXPECT_EQ(pos(1), (std::vector<float>{1, 2, 0, 0}));
  EXPECT_EQ(pos(2), (std::vector<float>{4, 5, 6, 0}));
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(b.word(TB::at(TB::kVertexColors) + 4 * i), 0x11223344u);
    EXPECT_EQ(b.f(TB::at(TB::kTexCoords) + 16 * i), 0.25f);
    EXPECT_EQ(b.f(TB::at(TB::kTexCoords) + 16 * i + 4), 0.75f);
  }
}

TEST(SetBatchColor, ScalesByTheLightLevelAndWrapsToAByte) {
  struct Case {
    int32_t level;
    float full;
    float r, g, b, a;
    uint32_t want;  // red in the low byte
  };
  for (const Case& k : {Case{255, 255.0f, 1, 1, 1, 1, 0xffffffff}, Case{128, 255.0f, 1, 1, 1, 1, 0xff808080},
                        Case{255, 255.0f, 2.0f, 0.5f, 0, 1, 0xff007ffe},
                        Case{255, 255.0f, 0.999f, 0, 0, 0.5f, 0x7f0000fe},
                        Case{511, 255.0f, 1, -1, 0, 0, 0x000001ff}}) {
    BatchGuest b;
    b.set(kOverbrightScaleByte, static_cast<uint32_t>(k.level));
    b.g.f32(kColorByteScale, k.full);
    b.g.call_c<void>(kSetBatchColor.address, k.r, k.g, k.b, k.a);
    EXPECT_EQ(b.word(kImmediateColor), k.want) << k.r << " " << k.g << " " << k.b << " " << k.a;
  }
}

}  // namespace
}  // namespace recomp::engine::testing
