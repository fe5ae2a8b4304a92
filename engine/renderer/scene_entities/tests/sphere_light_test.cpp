#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/renderer/display/display.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/scene_entities/tests/lighting_guest.h"
#include "engine/renderer/world/load.h"
#include "engine/services.h"

namespace recomp::engine {
namespace {

using testing::LightingGuest;
using V = std::array<float, 3>;

// The current back-end entity with a model of radius 10 about its origin, leaves answered by the
// probe's point, and traces answered from `trace_flags` and `trace_fraction`.
struct SphereGuest : LightingGuest {
  uint32_t state = scene_building_state(c);
  uint32_t model = 0;
  std::map<std::array<float, 3>, uint32_t> leaf_at;  // probe point -> leaf
  uint32_t other_leaf = 0;
  uint32_t trace_flags = 0;
  float trace_fraction = 1.0f;
  int traces = 0;
  uint32_t scene = kBackEndStateRecord + BackEndState::kViewDefinition;

  SphereGuest() {
    w32(c, kBackEndStateRecord + BackEndState::kCurrentEntity, entity);
    g.f32(entity + SceneEntity::kScale, 1);
    model = g.alloc(256);
    const uint32_t bounds = g.alloc(64);
    for (uint32_t k = 0; k < 3; ++k) {
      g.f32(bounds + ModelBounds::kMins + 4 * k, -10);
      g.f32(bounds + ModelBounds::kMaxs + 4 * k, 10);
    }
    g.f32(bounds + ModelBounds::kWholeRadius, 20);
    g.f32(model + EntityModelRecord::kModelScale, 1);
    w32(c, model + EntityModelRecord::kBounds, bounds);
    w32(c, entity + EntityLight::kModelRecord, model);
    other_leaf = leaf(1);
    g.stub_at(service::kFindWorldLeaf, [this](CpuContext& cx) {
      const uint32_t p = arg(cx, 1);
      const auto it = leaf_at.find({f(p), f(p + 4), f(p + 8)});
      cx.eax = it == leaf_at.end() ? other_leaf : it->second;
      ret(cx);
    });
    w32(c, kRendererImportCopy + 4 * renderer_import::kSweepBoxThroughMap, g.stub([this](CpuContext& cx) {
      ++traces;
      const uint32_t result = arg(cx, 1);
      g.f32(result + 8, trace_fraction);
      for (uint32_t k = 0; k < 3; ++k) w32(cx, result + 12 + 4 * k, r32(cx, arg(cx, 3) + 4 * k));
      w32(cx, result + 44, trace_flags);
      ret(cx);
    }));
  }
  uint32_t leaf(int32_t area, std::initializer_list<uint32_t> lights = {}) {
    const uint32_t l = g.alloc(WorldNode::kSize);
    w32(c, l + WorldNode::kArea, static_cast<uint32_t>(area));
    const uint32_t list = g.alloc(4 * static_cast<uint32_t>(lights.size() + 1));
    uint32_t k = 0;
    for (uint32_t light : lights) w32(c, list + 4 * k++, light);
    w32(c, l + WorldNode::kLights, list);
    w32(c, l + WorldNode::kLightCount, k);
    return l;
  }
  uint32_t world_light(uint32_t index, V origin, V colour, float intensity, uint32_t leaf_of) {
    const uint32_t l = kMapLights + MapLight::kSize * index;
    for (uint32_t k = 0; k < 3; ++k) {
      g.f32(l + MapLight::kOrigin + 4 * k, origin[k]);
      g.f32(l + MapLight::kColor + 4 * k, colour[k]);
    }
    g.f32(l + MapLight::kIntensity, intensity);
    w32(c, l + MapLight::kLeaf, leaf_of);
    if (index + 1 > r32(c, kMapLightCount)) w32(c, kMapLightCount, index + 1);
    return l;
  }
  template <class R, const DispatchEntry& E, class... A>
  R call(const A&... args) {
    return recomp::call_c<R, E>(c, args...);
  }
  V slot(uint32_t i) { return vec(state + SceneBuildingState::kSphereLightColors + 12 * i); }
  void begin() {
    const int32_t on = call<int32_t, kBeginSphereLighting>();
    ASSERT_EQ(on, 1);
  }
};

TEST(BeginSphereLighting, ProbesKeepTheFirstFourDistinctLeavesWithAnArea) {
  SphereGuest t;
  const uint32_t a = t.leaf(3), b = t.leaf(4), cc = t.leaf(5), d = t.leaf(6), e = t.leaf(7), outside = t.leaf(-1);
  t.leaf_at = {{{0, 0, 0}, a}, {{0, 0, 10}, a}, {{10, 0, 0}, outside}, {{0, 10, 0}, b},
               {{-10, 0, 0}, cc}, {{0, -10, 0}, d}, {{10, 10, 0}, e}};
  t.begin();
  for (uint32_t k = 0; k < 4; ++k)
    EXPECT_EQ(r32(t.c, t.state + SceneBuildingState::kSphereLeaves + 4 * k), (std::array{a, b, cc, d})[k]) << k;
  EXPECT_EQ(r32(t.c, t.state + SceneBuildingState::kLightingPassCounter), 1u);
  EXPECT_EQ(r32(t.c, kVertexLightingRoutine), kLightVertexesSphere.address);
  EXPECT_FLOAT_EQ(t.f(t.state + SceneBuildingState::kSphereRadius), 10);
}

TEST(GatherWorldLights, OncePerPassAcrossLeavesAndOnlyVisibleAreas) {
  SphereGuest t;
  w32(t.c, t.state + SceneBuildingState::kHasLeafLights, 1);
  const uint32_t seen = t.leaf(3), hidden = t.leaf(9), outside = t.leaf(-1);
  w8(t.c, t.scene + SceneDefinition::kAreaMask + 1, 1 << 1);  // area 9 hidden
  const uint32_t l0 = t.world_light(0, {}, {}, 1, seen), l1 = t.world_light(1, {}, {}, 1, hidden),
                 l2 = t.world_light(2, {}, {}, 1, outside);
  const uint32_t a = t.leaf(3, {l0, l1}), b = t.leaf(4, {l0, l2});
  t.leaf_at = {{{0, 0, 0}, a}, {{0, 0, 10}, b}};
  t.begin();
  const uint32_t list = t.g.alloc(4 * 8);
  const std::string trace = t.g.trace_of([&] { t.call<void, kGatherWorldLights>(list); });
  ASSERT_EQ(r32(t.c, t.state + SceneBuildingState::kSphereLightCount), 2u);
  EXPECT_EQ(r32(t.c, list), l0);
  EXPECT_EQ(r32(t.c, list + 4), l2);
  EXPECT_NE(trace.find("outside the map's areas"), std::string::npos);

  // Without leaf lists every light is gathered.
  w32(t.c, t.state + SceneBuildingState::kHasLeafLights, 0);
  w32(t.c, t.state + SceneBuildingState::kSphereLightCount, 0);
  t.call<void, kGatherWorldLights>(list);
  EXPECT_EQ(r32(t.c, t.state + SceneBuildingState::kSphereLightCount), 3u);
}

TEST(AddLightToSphere, PointLightOnXSpreadsOverTheFacingSlots) {
  SphereGuest t;
  t.begin();
  const uint32_t l = t.world_light(0, {100, 0, 0}, {1, 2, 0}, 1000, t.other_leaf);
  t.call<void, kAddLightToSphere>(l);
  const double strength = 16 * 1000 * std::pow(FastInverseSquareRoot(t.c, 10000.0f), 2);
  const double side = 10 / std::sqrt(100.0 * 100 + 10 * 10);
  EXPECT_NEAR(t.slot(0)[0], strength, 2e-3 * strength);
  EXPECT_NEAR(t.slot(0)[1], 2 * strength, 4e-3 * strength);
  EXPECT_EQ(t.slot(1), (V{0, 0, 0}));
  for (uint32_t i = 2; i < 6; ++i) EXPECT_NEAR(t.slot(i)[0], strength * side, 2e-3 * strength) << i;

  // Sign rule: a positive light skips dark-lit entities, a negative one lights only them.
  SphereGuest u;
  u.begin();
  w32(u.c, u.entity + SceneEntity::kFlags, kEntityDarkLit);
  u.call<void, kAddLightToSphere>(u.world_light(0, {100, 0, 0}, {1, 1, 1}, 1000, u.other_leaf));
  EXPECT_EQ(u.slot(0), (V{0, 0, 0}));
  u.call<void, kAddLightToSphere>(u.world_light(1, {100, 0, 0}, {-1, -1, -1}, -1000, u.other_leaf));
  EXPECT_LT(u.slot(0)[0], 0);  // darkens
  w32(u.c, u.entity + SceneEntity::kFlags, 0);
  const V before = u.slot(0);
  u.call<void, kAddLightToSphere>(u.world_light(1, {100, 0, 0}, {-1, -1, -1}, -1000, u.other_leaf));
  EXPECT_EQ(u.slot(0), before);
}

TEST(AddLightToSphere, TracedLightsAndTheSunNeedAClearLine) {
  SphereGuest t;
  t.begin();
  const uint32_t l = t.world_light(0, {100, 0, 0}, {1, 1, 1}, 1000, t.other_leaf);
  w32(t.c, l + MapLight::kWordA, 1);
  t.trace_fraction = 0.5f;
  t.call<void, kAddLightToSphere>(l);
  EXPECT_EQ(t.slot(0), (V{0, 0, 0}));
  EXPECT_EQ(t.traces, 1);

  // The sun: visible only with the surface bit 0x4; straight down lights only the +z slot.
  w8(t.c, t.state + SceneBuildingState::kSunPresent, 1);
  t.g.words(t.state + SceneBuildingState::kSunDirection, {0, 0, 0x3F800000});
  t.g.words(t.state + SceneBuildingState::kSunColor, {0x42C80000, 0, 0});  // 100
  t.call<void, kAddSunLightToSphere>();
  EXPECT_EQ(t.slot(4), (V{0, 0, 0}));
  t.trace_flags = 0x4;
  t.call<void, kAddSunLightToSphere>();
  EXPECT_NEAR(t.slot(4)[0], 100, 0.2);
  for (uint32_t i : {0u, 1u, 2u, 3u, 5u}) EXPECT_EQ(t.slot(i), (V{0, 0, 0})) << i;
}

TEST(GatherDynamicLights, KeepsThirtyTwoAndChoosesTheRoutineByTheView) {
  SphereGuest t;
  t.begin();
  const uint32_t lights = t.g.alloc(SceneLight::kSize * 33);
  for (uint32_t i = 0; i < 33; ++i) {
    t.g.f32(lights + SceneLight::kSize * i, 5.0f + static_cast<float>(i));
    t.g.f32(lights + SceneLight::kSize * i + SceneLight::kIntensity, 100);
  }
  w32(t.c, t.scene + SceneDefinition::kLights, lights);
  w32(t.c, t.scene + SceneDefinition::kLightCount, 33);
  t.call<void, kGatherDynamicLights>();
  EXPECT_EQ(r32(t.c, t.state + SceneBuildingState::kDynamicLightCount), 32u);
  EXPECT_EQ(r32(t.c, t.state + SceneBuildingState::kDynamicLightsPresent), 1u);
  EXPECT_EQ(r32(t.c, kVertexLightingRoutine), kLightVertexesSphereDynamic.address);
  const uint32_t last = t.state + SceneBuildingState::kDynamicLights + 31 * SphereDynamicLight::kSize;
  EXPECT_FLOAT_EQ(t.f(last), 36);
  EXPECT_EQ(r32(t.c, last + SphereDynamicLight::kIndex), 31u);

  // None in reach: still the dynamic routine.
  for (uint32_t i = 0; i < 33; ++i) t.g.f32(lights + SceneLight::kSize * i, 1000);
  t.call<void, kGatherDynamicLights>();
  EXPECT_EQ(r32(t.c, t.state + SceneBuildingState::kDynamicLightCount), 0u);
  EXPECT_EQ(r32(t.c, kVertexLightingRoutine), kLightVertexesSphereDynamic.address);
  w32(t.c, t.scene + SceneDefinition::kLightCount, 0);
  t.call<void, kGatherDynamicLights>();
  EXPECT_EQ(r32(t.c, kVertexLightingRoutine), kLightVertexesSphere.address);
}

TEST(LightCurrentEntity, ChoosesGridFlatOrSphereLight) {
  {
    SphereGuest t;  // no sphere flags: grid light at the sphere's centre
    w32(t.c, kSceneDefinition + SceneDefinition::kFlags, kSceneNoWorld);
    t.g.call_c(kLightCurrentEntity.address);
    EXPECT_EQ(r32(t.c, kVertexLightingRoutine), service::kLightVerticesFromEntity);
    EXPECT_EQ(r32(t.c, t.entity + EntityLight::kDone), 1u);
  }
  {
    SphereGuest t;
    w32(t.c, t.entity + SceneEntity::kFlags, kEntitySphereLit | kEntityFixedLight);
    t.g.call_c(kLightCurrentEntity.address);
    EXPECT_EQ(r32(t.c, kVertexLightingRoutine), kLightVertexesWhite.address);
    EXPECT_EQ(r32(t.c, t.state + SceneBuildingState::kLightingPassCounter), 0u);
  }
  {
    SphereGuest t;  // a view without the world: the unit light in all six slots
    w32(t.c, t.entity + SceneEntity::kFlags, kEntitySphereLit);
    w32(t.c, t.scene + SceneDefinition::kFlags, kSceneNoWorld);
    t.g.call_c(kLightCurrentEntity.address);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(t.slot(i), (V{255, 255, 255})) << i;
  }
  {
    // A lit world: ambient base, one light on +x, then the clamp keeps the ratios.
    SphereGuest t;
    w32(t.c, t.entity + SceneEntity::kFlags, kEntitySphereLit);
    const uint32_t a = t.leaf(3);
    t.leaf_at = {{{0, 0, 0}, a}};
    t.g.words(t.state + SceneBuildingState::kWorldAmbientLight, {0x41200000, 0x41200000, 0x41200000});  // 10
    t.world_light(0, {100, 0, 0}, {400, 200, 0}, 1000, a);
    t.g.call_c(kLightCurrentEntity.address);
    const V s0 = t.slot(0);
    EXPECT_FLOAT_EQ(std::max(s0[0], std::max(s0[1], s0[2])), 255);
    EXPECT_NEAR(s0[1] / s0[0], (10 + 200 * 1.6) / (10 + 400 * 1.6), 1e-2);
    EXPECT_EQ(t.slot(1), (V{10, 10, 10}));
    EXPECT_NEAR(t.f(t.entity + EntityLight::kDirection), 1, 0.05);  // towards +x
  }
}

TEST(ScaleAndClampSphereLight, RescalesOnlyColoursAboveTheByteScale) {
  SphereGuest t;
  const uint32_t at = t.state + SceneBuildingState::kSphereLightColors;
  t.g.f32(at, 510), t.g.f32(at + 4, 255), t.g.f32(at + 12, 200);
  t.call<void, kScaleAndClampSphereLight>();
  EXPECT_EQ(t.slot(0), (V{255, 127.5f, 0}));
  EXPECT_EQ(t.slot(1), (V{200, 0, 0}));
  // with dynamic lights nothing is scaled
  w32(t.c, t.state + SceneBuildingState::kDynamicLightsPresent, 1);
  t.g.f32(at, 510);
  t.call<void, kScaleAndClampSphereLight>();
  EXPECT_EQ(t.f(at), 510);
}

}  // namespace
}  // namespace recomp::engine
