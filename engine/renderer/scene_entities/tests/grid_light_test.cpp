#include <gtest/gtest.h>

#include "engine/renderer/scene_entities/tests/lighting_guest.h"

namespace recomp::engine {
namespace {

using testing::LightingGuest;
using V = std::array<float, 3>;

void expect_near(const V& got, const V& want, const char* what) {
  for (uint32_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-4) << what << " " << k;
}

// Cells: A at (1,0,0) lights from straight above, B at (0,0,0) from +x (a quarter turn polar).
constexpr std::array<uint8_t, 8> kCellA = {10, 20, 30, 40, 50, 60, 0, 0};
constexpr std::array<uint8_t, 8> kCellB = {30, 40, 50, 0, 0, 0, 64, 0};
constexpr float kHalf = 0.70710678f;

TEST(ComputeEntityLighting, GridSamplesAgainstHandValues) {
  struct Case {
    const char* name;
    bool with_b;
    V position, ambient, directed, direction;
    std::array<uint8_t, 3> bytes;
  };
  const Case cases[] = {
      // on a corner: only that cell has weight
      {"corner", true, {64, 0, 0}, {10, 20, 30}, {40, 50, 60}, {0, 0, 1}, {10, 20, 30}},
      // half way between B and A
      {"mid-cell", true, {32, 0, 0}, {20, 30, 40}, {20, 25, 30}, {kHalf, 0, kHalf}, {20, 30, 40}},
      // B empty: A's half weight is made up to the whole
      {"empty corner", false, {32, 0, 0}, {10, 20, 30}, {40, 50, 60}, {0, 0, 1}, {10, 20, 30}},
      // below the origin: cell 0 with the fraction of the unclamped position
      {"below origin", true, {-32, 0, 0}, {20, 30, 40}, {20, 25, 30}, {kHalf, 0, kHalf}, {20, 30, 40}},
  };
  for (const Case& k : cases) {
    LightingGuest t;
    t.make_grid();
    t.cell(1, 0, 0, kCellA);
    if (k.with_b) t.cell(0, 0, 0, kCellB);
    t.light_entity(t.point(k.position[0], k.position[1], k.position[2]));
    expect_near(t.vec(t.entity + EntityLight::kAmbient), k.ambient, k.name);
    expect_near(t.vec(t.entity + EntityLight::kDirected), k.directed, k.name);
    expect_near(t.vec(t.entity + EntityLight::kDirection), k.direction, k.name);
    for (uint32_t n = 0; n < 3; ++n) EXPECT_EQ(r8(t.c, t.entity + EntityLight::kAmbientBytes + n), k.bytes[n]) << k.name;
    EXPECT_EQ(r8(t.c, t.entity + EntityLight::kAmbientBytes + 3), 255) << k.name;
    EXPECT_EQ(r32(t.c, t.entity + EntityLight::kDone), 1u) << k.name;
  }
}

TEST(ComputeEntityLighting, FixedLightTurnedIntoTheEntityAxes) {
  enum Why { ViewFlag, NoGrid, EntityFlag };
  for (Why why : {ViewFlag, NoGrid, EntityFlag}) {
    LightingGuest t;
    t.make_grid();
    t.cell(1, 0, 0, kCellA);
    if (why == ViewFlag) w32(t.c, t.view + SceneDefinition::kFlags, kSceneNoWorld);
    if (why == NoGrid) w32(t.c, t.world + WorldRecord::kLightGridData, 0);
    if (why == EntityFlag) w32(t.c, t.entity + SceneEntity::kFlags, kEntityFixedLight);
    // The entity's x axis points up, so the default light (from above) is along its x.
    t.g.words(t.entity + SceneEntity::kAxis, {0, 0, 0x3F800000, 0, 0x3F800000, 0, 0xBF800000, 0, 0});
    t.light_entity(t.point(64, 0, 0));
    expect_near(t.vec(t.entity + EntityLight::kAmbient), {150, 150, 150}, "fixed");
    expect_near(t.vec(t.entity + EntityLight::kDirected), {150, 150, 150}, "fixed");
    expect_near(t.vec(t.entity + EntityLight::kDirection), {1, 0, 0}, "fixed");
  }
}

TEST(ComputeEntityLighting, SecondCallForTheQueuedEntityDoesNothing) {
  LightingGuest t;
  t.make_grid();
  t.cell(1, 0, 0, kCellA);
  const uint32_t p = t.point(64, 0, 0);
  t.light_entity(p);
  t.cell(1, 0, 0, {200, 200, 200, 200, 200, 200, 0, 0});
  t.light_entity(p);
  expect_near(t.vec(t.entity + EntityLight::kAmbient), {10, 20, 30}, "kept");
}

TEST(ComputeEntityLighting, CeilingHalvesBothColoursAndBytesKeepTheLowBits) {
  LightingGuest t;
  t.make_grid();
  t.cell(1, 0, 0, {10, 20, 30, 255, 100, 50, 0, 0});
  t.setting(LightSetting::DirectedScale, 2.0f, 2);
  t.light_entity(t.point(64, 0, 0));
  expect_near(t.vec(t.entity + EntityLight::kDirected), {255, 100, 50}, "directed halved");
  expect_near(t.vec(t.entity + EntityLight::kAmbient), {5, 10, 15}, "ambient halved");

  LightingGuest u;
  u.make_grid();
  u.cell(1, 0, 0, {255, 20, 30, 0, 0, 0, 0, 0});
  u.setting(LightSetting::AmbientScale, 2.0f, 2);
  w32(u.c, kOverbrightScaleByte, 512);  // the cap lets 510 through
  u.light_entity(u.point(64, 0, 0));
  EXPECT_EQ(r8(u.c, u.entity + EntityLight::kAmbientBytes), 510 & 0xFF);
  EXPECT_EQ(r8(u.c, u.entity + EntityLight::kAmbientBytes + 1), 40);
}

TEST(ComputeEntityLighting, DynamicLightsReachUpToTheirIntensity) {
  LightingGuest t;
  w32(t.c, t.view + SceneDefinition::kFlags, kSceneNoWorld);
  // one exactly at its intensity, one just beyond
  t.lights({{{100, 0, 0, 1, 0, 0, 100}}, {{0, 101, 0, 0, 1, 0, 100}}});
  t.light_entity(t.point(0, 0, 0));
  expect_near(t.vec(t.entity + EntityLight::kDirected), {150 + 100 * 16.0f / 10000, 150, 150}, "at intensity");
  // the light vector is the grid's: the direction stays the default
  expect_near(t.vec(t.entity + EntityLight::kDirection), {0, 0, 1}, "direction");
}

TEST(ComputeEntityLighting, MendedPathsStayInsideTheGridAndFinite) {
  {
    // last cell on x: the upper corners repeat it
    LightingGuest t;
    t.bounds[0] = 2;
    t.make_grid();
    t.cell(1, 0, 0, kCellA);
    const std::string trace = t.g.trace_of([&] { t.light_entity(t.point(96, 0, 0)); });
    EXPECT_NE(trace.find("past the last cell"), std::string::npos);
    expect_near(t.vec(t.entity + EntityLight::kAmbient), {10, 20, 30}, "last cell");
  }
  {
    // a light at the sample point
    LightingGuest t;
    w32(t.c, t.view + SceneDefinition::kFlags, kSceneNoWorld);
    t.lights({{{5, 5, 5, 1, 1, 1, 10}}});
    const std::string trace = t.g.trace_of([&] { t.light_entity(t.point(5, 5, 5)); });
    EXPECT_NE(trace.find("below one unit"), std::string::npos);
    // 150 + 160 on every channel, brought back under the byte scale
    expect_near(t.vec(t.entity + EntityLight::kDirected), {255, 255, 255}, "finite");
    expect_near(t.vec(t.entity + EntityLight::kAmbient), {150 * 255.0f / 310, 150 * 255.0f / 310, 150 * 255.0f / 310},
                "finite ambient");
  }
  {
    // a grid of no cells on an axis is no grid
    LightingGuest t;
    t.bounds[2] = 0;
    t.make_grid();
    const std::string trace = t.g.trace_of([&] { t.light_entity(t.point(0, 0, 0)); });
    EXPECT_NE(trace.find("without cells"), std::string::npos);
    expect_near(t.vec(t.entity + EntityLight::kAmbient), {150, 150, 150}, "fixed");
  }
}

}  // namespace
}  // namespace recomp::engine
