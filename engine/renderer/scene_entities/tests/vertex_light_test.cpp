#include <gtest/gtest.h>

#include "engine/renderer/display/display.h"
#include "engine/renderer/scene_entities/tests/lighting_guest.h"
#include "engine/utilities/maths/maths.h"

namespace recomp::engine {
namespace {

using testing::LightingGuest;
using Tess = TessellationBuffer;
using Rgba = std::array<uint8_t, 4>;

// Six colours: +x, -x, +y, -y, +z, -z.
void sphere_colours(LightingGuest& t, std::array<std::array<float, 3>, 6> s) {
  const uint32_t at = scene_building_state(t.c) + SceneBuildingState::kSphereLightColors;
  for (uint32_t i = 0; i < 6; ++i)
    for (uint32_t k = 0; k < 3; ++k) t.g.f32(at + 12 * i + 4 * k, s[i][k]);
}
void vertex(LightingGuest& t, uint32_t i, std::array<float, 3> normal, std::array<float, 3> position = {0, 0, 0}) {
  for (uint32_t k = 0; k < 3; ++k) {
    t.g.f32(Tess::at(Tess::kNormals) + 16 * i + 4 * k, normal[k]);
    t.g.f32(Tess::at(Tess::kPositions) + 16 * i + 4 * k, position[k]);
  }
  w32(t.c, Tess::at(Tess::kNumVertexes), i + 1);
}
Rgba colour(LightingGuest& t, uint32_t out, uint32_t i) {
  return {r8(t.c, out + 4 * i), r8(t.c, out + 4 * i + 1), r8(t.c, out + 4 * i + 2), r8(t.c, out + 4 * i + 3)};
}

constexpr std::array<std::array<float, 3>, 6> kSlots = {
    {{100, 50, 20}, {10, 20, 30}, {7, 7, 7}, {1, 2, 3}, {200, 100, 0}, {-50, 10, 0}}};

TEST(LightVertexesSphere, MixesTheSlotsOfTheNormalsSigns) {
  struct Case {
    std::array<float, 3> normal;
    Rgba want;
  };
  const Case cases[] = {
      {{1, 0, 0}, {100, 50, 20, 255}},
      {{-1, 0, 0}, {10, 20, 30, 255}},
      {{0.6f, 0, 0.8f}, {220, 110, 12, 255}},
      {{0, -1, 0}, {1, 2, 3, 255}},        // y's negative slot
      {{0, -0.0f, -1}, {0, 10, 0, 255}},   // -z's negative red clamped to 0
      {{1, 0, 1}, {255, 150, 20, 255}},    // red capped at the byte scale, the others kept
  };
  LightingGuest t;
  sphere_colours(t, kSlots);
  uint32_t i = 0;
  for (const Case& k : cases) vertex(t, i++, k.normal);
  const uint32_t out = Tess::at(Tess::kStageColors);
  const std::string trace = t.g.trace_of([&] { t.g.call_c(kLightVertexesSphere.address, out); });
  for (uint32_t v = 0; v < i; ++v) EXPECT_EQ(colour(t, out, v), cases[v].want) << v;
  EXPECT_NE(trace.find("negative light channel"), std::string::npos);
}

TEST(LightVertexesSphere, RoundsWhereTheDynamicRoutineTruncates) {
  LightingGuest t;
  sphere_colours(t, {{{100.6f, 0.5f, 2.5f}, {}, {}, {}, {}, {}}});
  vertex(t, 0, {1, 0, 0});
  const uint32_t out = Tess::at(Tess::kStageColors);
  t.g.call_c(kLightVertexesSphere.address, out);
  EXPECT_EQ(colour(t, out, 0), (Rgba{101, 0, 2, 255}));  // ties to even
  t.g.call_c(kLightVertexesSphereDynamic.address, out);
  EXPECT_EQ(colour(t, out, 0), (Rgba{100, 0, 2, 255}));
}

TEST(LightVertexesSphereDynamic, AddsLightsInFrontOfTheVertexAndRescalesOverflow) {
  LightingGuest t;
  sphere_colours(t, kSlots);
  vertex(t, 0, {1, 0, 0});
  vertex(t, 1, {1, 0, 0}, {0, 0, 5});
  const uint32_t state = scene_building_state(t.c);
  // Records: in front on +x (light 0), behind (light 0), in the vertex's plane (light 1).
  const float records[][3] = {{10, 0, 0}, {-10, 0, 0}, {0, 10, 0}};
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t r = state + SceneBuildingState::kDynamicLights + 16 * k;
    for (uint32_t j = 0; j < 3; ++j) t.g.f32(r + 4 * j, records[k][j]);
    w32(t.c, r + SphereDynamicLight::kIndex, k == 2 ? 1 : 0);
  }
  w32(t.c, state + SceneBuildingState::kDynamicLightCount, 3);
  t.lights({{{0, 0, 0, 1, 0.5f, 0.25f, 100}}, {{0, 0, 0, 100, 100, 100, 100}}});
  w32(t.c, kBackEndStateRecord + BackEndState::kViewDefinition + SceneDefinition::kLights,
      r32(t.c, t.view + SceneDefinition::kLights));
  const uint32_t out = Tess::at(Tess::kStageColors);
  t.g.call_c(kLightVertexesSphereDynamic.address, out);
  // vertex 0: distance 10 along its normal
  const double r = FastInverseSquareRoot(t.c, 100.0f);
  const double w = 100 * r * r * light_constant::kDynamicLightFactor * r * 10;
  EXPECT_EQ(colour(t, out, 0), (Rgba{static_cast<uint8_t>(static_cast<int32_t>(100 + w)),
                                     static_cast<uint8_t>(static_cast<int32_t>(50 + 0.5 * w)),
                                     static_cast<uint8_t>(static_cast<int32_t>(20 + 0.25 * w)), 255}));

  // A light that drives red past 255 scales all three to keep their ratios.
  t.lights({{{0, 0, 0, 20, 1, 0, 100}}, {{0, 0, 0, 0, 0, 0, 0}}});
  w32(t.c, kBackEndStateRecord + BackEndState::kViewDefinition + SceneDefinition::kLights,
      r32(t.c, t.view + SceneDefinition::kLights));
  w32(t.c, Tess::at(Tess::kNumVertexes), 1);
  t.g.call_c(kLightVertexesSphereDynamic.address, out);
  const int32_t red = static_cast<int32_t>(100 + 20 * w), green = static_cast<int32_t>(50 + w);
  const double f = 255.0 / red;
  EXPECT_EQ(colour(t, out, 0), (Rgba{static_cast<uint8_t>(static_cast<int32_t>(red * f)),
                                     static_cast<uint8_t>(static_cast<int32_t>(green * f)),
                                     static_cast<uint8_t>(static_cast<int32_t>(20 * f)), 255}));
}

TEST(LightVertexesWhite, WhiteForEveryVertexAndNothingWithoutVertexes) {
  LightingGuest t;
  const uint32_t out = Tess::at(Tess::kStageColors);
  t.g.words(out, {0x01020304});
  w32(t.c, Tess::at(Tess::kNumVertexes), static_cast<uint32_t>(-1));
  t.g.call_c(kLightVertexesWhite.address, out);
  EXPECT_EQ(r32(t.c, out), 0x01020304u);
  w32(t.c, Tess::at(Tess::kNumVertexes), 2);
  t.g.call_c(kLightVertexesWhite.address, out);
  EXPECT_EQ(r32(t.c, out), 0xFFFFFFFFu);
  EXPECT_EQ(r32(t.c, out + 4), 0xFFFFFFFFu);
}

TEST(MarkBrushModelLights, BoxTestInModelAxesWritesTheFramesMask) {
  LightingGuest t;
  // The model sits at (100, 0, 0) turned a quarter about z: world +y is its +x.
  w32(t.c, kSceneDefinition + SceneDefinition::kFlags, 0);
  t.g.f32(kCurrentOrientation + Orientation::kOrigin, 100);
  t.g.words(kCurrentOrientation + Orientation::kAxis, {0, 0x3F800000, 0, 0xBF800000, 0, 0, 0, 0, 0x3F800000});
  const uint32_t model = t.g.alloc(Submodel::kSize);
  for (uint32_t k = 0; k < 3; ++k) {
    t.g.f32(model + Submodel::kMins + 4 * k, -10);
    t.g.f32(model + Submodel::kMaxs + 4 * k, 10);
  }
  // Surfaces of kinds 2, 3, 4 and 8.
  const uint32_t entries = t.g.alloc(4 * SurfaceTableEntry::kSize);
  const uint32_t kinds[] = {surface_kind::kFace, surface_kind::kGrid, surface_kind::kTriangles, surface_kind::kFlare};
  uint32_t geometry[4];
  for (uint32_t i = 0; i < 4; ++i) {
    geometry[i] = t.g.alloc(64);
    for (uint32_t k = 0; k < 16; ++k) w32(t.c, geometry[i] + 4 * k, 0xEEEEEEEE);
    w32(t.c, geometry[i], kinds[i]);
    w32(t.c, entries + SurfaceTableEntry::kSize * i + SurfaceTableEntry::kData, geometry[i]);
  }
  w32(t.c, model + Submodel::kFirstSurface, entries);
  w32(t.c, model + Submodel::kSurfaceCount, 4);
  w32(t.c, kCurrentSceneEntity, t.entity);
  w32(t.c, kBackEndDataIndex, 1);
  // Light 0 touches the box's +x face from 15 away with reach 5 (world y = 25); light 1 misses by
  // a little; light 2 is inside with no reach.
  t.lights({{{100, 25, 0, 1, 1, 1, 15}}, {{100, 25, 0, 1, 1, 1, 14.9f}}, {{100, 0, 0, 1, 1, 1, 0}}});
  w32(t.c, kSceneDefinition + SceneDefinition::kLightCount, 3);
  w32(t.c, kSceneDefinition + SceneDefinition::kLights, r32(t.c, t.view + SceneDefinition::kLights));
  t.g.call_c(kMarkBrushModelLights.address, model);
  EXPECT_EQ(r32(t.c, t.entity + EntityLight::kHasDynamicLights), 1u);
  EXPECT_EQ(r32(t.c, geometry[0] + FaceSurface::kLightMasks + 4), 0b101u);
  EXPECT_EQ(r32(t.c, geometry[0] + FaceSurface::kLightMasks), 0xEEEEEEEEu);  // the other frame's
  EXPECT_EQ(r32(t.c, geometry[1] + GridSurface::kLightMasks + 4), 0b101u);
  EXPECT_EQ(r32(t.c, geometry[2] + TriangleSurface::kLightMasks + 4), 0b101u);
  EXPECT_EQ(r32(t.c, geometry[3] + 8), 0xEEEEEEEEu);
  // the local origin is in the model's axes
  const uint32_t l0 = r32(t.c, kSceneDefinition + SceneDefinition::kLights);
  EXPECT_NEAR(t.f(l0 + SceneLight::kLocalOrigin), 25, 1e-5);
  EXPECT_NEAR(t.f(l0 + SceneLight::kLocalOrigin + 4), 0, 1e-5);

  // No lights: the flag and this frame's masks are cleared.
  w32(t.c, kSceneDefinition + SceneDefinition::kLightCount, 0);
  t.g.call_c(kMarkBrushModelLights.address, model);
  EXPECT_EQ(r32(t.c, t.entity + EntityLight::kHasDynamicLights), 0u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(r32(t.c, geometry[i] + (i == 0 ? 24u : 4u) + 4), 0u) << i;
}

}  // namespace
}  // namespace recomp::engine
