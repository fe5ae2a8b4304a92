// A stage's texture coordinates: generation kinds per layer and the layer's modifiers in order.
#include <gtest/gtest.h>

#include "engine/renderer/backend/tests/stages_guest.h"

namespace recomp::engine::testing {
namespace {

constexpr float kLeft = -7.0f;  // what the previous stage left

struct CoordRun {
  StageGuest s;
  uint32_t stage = s.stage();
  CoordRun() {
    s.vertexes(3);
    for (uint32_t i = 0; i < 4; ++i)
      for (uint32_t k = 0; k < 2; ++k) {
        s.g.f32(kUnit0 + 8 * i + 4 * k, kLeft);
        s.g.f32(kUnit1 + 8 * i + 4 * k, kLeft);
      }
  }
  uint32_t layer(uint32_t b) { return stage + ShaderStage::layer(b); }
  void source(uint32_t b, int32_t kind) {
    w32(s.c, layer(b) + TextureLayer::kCoordSource, static_cast<uint32_t>(kind));
  }
  // Modifier records of the given kinds on layer b.
  uint32_t modifiers(uint32_t b, const std::vector<uint32_t>& kinds) {
    const uint32_t list = s.zeroed(CoordModifierRecord::kSize * 4);
    for (size_t j = 0; j < kinds.size(); ++j)
      w32(s.c, list + CoordModifierRecord::kSize * static_cast<uint32_t>(j), kinds[j]);
    w32(s.c, layer(b) + TextureLayer::kCoordModifiers, list);
    w32(s.c, layer(b) + TextureLayer::kNumCoordModifiers, static_cast<uint32_t>(kinds.size()));
    return list;
  }
  void run() { s.g.call_c<void>(kGenerateStageCoords.address, stage); }
  std::vector<float> pairs(uint32_t array, uint32_t count) {
    std::vector<float> out;
    for (uint32_t i = 0; i < count; ++i)
      for (uint32_t k = 0; k < 2; ++k) out.push_back(s.coord(array, i, k));
    return out;
  }
};

TEST(GenerateStageCoords, GenerationKindsFillTheLayerArrays) {
  // Vertex i lies at (i, 0, 0) with texture pairs (10i, 10i + 1) and (10i + 2, 10i + 3).
  struct Case {
    int32_t kind0, kind1;
    std::vector<float> unit0, unit1;  // three vertexes, then the untouched fourth
  };
  const std::vector<float> untouched(8, kLeft);
  const Case cases[] = {
      {3, 2, {0, 1, 10, 11, 20, 21, kLeft, kLeft}, {2, 3, 12, 13, 22, 23, kLeft, kLeft}},
      {1, 6, {0, 0, 0, 0, 0, 0, kLeft, kLeft}, {0, 0, 2, -1, 4, -2, kLeft, kLeft}},
      {6, 0, {0, 0, 0, 0, 0, 0, kLeft, kLeft}, untouched},  // layer 1 without an image
  };
  for (const Case& k : cases) {
    CoordRun r;
    r.source(0, k.kind0);
    if (k.kind1 != 0) {
      w32(r.s.c, r.layer(1) + TextureLayer::kImages, 0x4100);
      r.source(1, k.kind1);
      // P = (2, 0, 0), Q = (-1, 5, 5): only x counts for these vertexes, no offset is added.
      const float vectors[6] = {2, 0, 0, -1, 5, 5};
      for (uint32_t j = 0; j < 6; ++j) r.s.g.f32(r.layer(1) + TextureLayer::kCoordSourceVectors + 4 * j, vectors[j]);
    }
    r.run();
    EXPECT_EQ(r.pairs(kUnit0, 4), k.unit0) << k.kind0 << "/" << k.kind1;
    EXPECT_EQ(r.pairs(kUnit1, 4), k.unit1) << k.kind0 << "/" << k.kind1;
    EXPECT_TRUE(r.s.d.calls.empty());
  }
}

TEST(GenerateStageCoords, NoImageOnLayerZeroWritesNothing) {
  CoordRun r;
  w32(r.s.c, r.layer(0) + TextureLayer::kImages, 0);
  w32(r.s.c, r.layer(1) + TextureLayer::kImages, 0x4100);
  r.source(1, 3);
  r.run();
  EXPECT_EQ(r.pairs(kUnit1, 1), (std::vector<float>{kLeft, kLeft}));
}

TEST(GenerateStageCoords, UnknownKindWarnsAndStopsTheRoutine) {
  CoordRun r;
  r.s.d.print_words = 2;
  r.source(0, 7);
  w32(r.s.c, r.layer(1) + TextureLayer::kImages, 0x4100);
  r.source(1, 3);
  r.modifiers(0, {4});
  r.run();
  EXPECT_EQ(r.s.d.prints, (std::vector<Print>{{1, kCoordSourceWarning, {7, r.s.shader}}}));
  EXPECT_TRUE(r.s.d.calls.empty());
  EXPECT_EQ(r.pairs(kUnit1, 1), (std::vector<float>{kLeft, kLeft}));
}

TEST(GenerateStageCoords, ModifiersRunInRecordOrderWithTheirFields) {
  using M = CoordModifierRecord;
  CoordRun r;
  r.source(0, 4);  // reflection
  w32(r.s.c, r.layer(1) + TextureLayer::kImages, 0x4100);
  r.source(1, 5);  // fog
  const uint32_t entity = r.s.zeroed(SceneEntity::kSize);
  w32(r.s.c, kEntityAt, entity);
  const uint32_t a = r.modifiers(0, {4, 3, 1, 6});
  r.s.g.f32(a + 3 * M::kSize + M::kRotate, 0.75f);
  const uint32_t b = r.modifiers(1, {3, 4, 12, 7});
  r.run();
  const std::vector<Call> expected{
      {"ComputeReflectionCoords", {kUnit0}},
      {"ScaleCoords", {a + M::kScale, kUnit0}},
      {"ScrollCoords", {a + M::kSize + M::kScroll, kUnit0}},
      {"TransformCoords", {a + 2 * M::kSize, kUnit0}},
      {"RotateCoords", {fbits(0.75f), kUnit0}},
      {"ComputeFogCoords", {kUnit1}},
      {"ScrollCoords", {b + M::kScroll, kUnit1}},
      {"ScaleCoords", {b + M::kSize + M::kScale, kUnit1}},
      // kind 12 is skipped
      {"ScrollCoords", {entity + SceneEntity::kTextureShift, kUnit1}},
  };
  EXPECT_EQ(r.s.d.calls, expected);
}

TEST(GenerateStageCoords, RemainingModifierKindsAndTheEndBlock) {
  using M = CoordModifierRecord;
  CoordRun r;
  const uint32_t a = r.modifiers(0, {2, 5, 9, 10});
  r.run();
  EXPECT_EQ(r.s.d.calls, (std::vector<Call>{{"TurbulateCoords", {a + M::kWave, kUnit0}},
                                            {"StretchCoords", {a + M::kSize + M::kWave, kUnit0}},
                                            {"OffsetCoords", {a + 2 * M::kSize + M::kScroll, kUnit0}},
                                            {"OffsetCoordsByView", {a + 3 * M::kSize + M::kViewOffset, kUnit0}}}));
  CoordRun e;
  const uint32_t m = e.modifiers(0, {11, 0, 4});  // kind 0 leads to the loop's end
  e.run();
  EXPECT_EQ(e.s.d.calls, (std::vector<Call>{{"ScaleCoordsByNormals", {m + M::kScale, kUnit0}}}));
}

}  // namespace
}  // namespace recomp::engine::testing
