#include <gtest/gtest.h>

#include "engine/renderer/interface.h"
#include "engine/renderer/scene_entities/flares.h"
#include "engine/renderer/scene_entities/tests/lighting_guest.h"

namespace recomp::engine {
namespace {

using testing::LightingGuest;

struct KeysGuest : LightingGuest {
  uint32_t text = 0;
  uint32_t state = scene_building_state(c);
  KeysGuest() {
    w32(c, kRendererImportCopy + 4 * renderer_import::kEngineValueQuery, g.stub([this](CpuContext& cx) {
      cx.eax = text;
      ret(cx);
    }));
  }
  void entity_text(std::string_view s) {
    text = g.alloc(static_cast<uint32_t>(s.size()) + 1);
    g.text(text, s);
  }
  void parse() { g.call_c(kParseWorldLightKeys.address); }
  std::array<float, 3> at(uint32_t field) { return vec(state + field); }
};

TEST(ParseWorldLightKeys, WithoutTextOnlyResets) {
  KeysGuest t;
  w8(t.c, t.state + SceneBuildingState::kSunPresent, 1);
  w32(t.c, t.state + SceneBuildingState::kDynamicLightsPresent, 1);
  t.g.f32(t.state + SceneBuildingState::kWorldAmbientLight, 9);
  t.g.f32(t.state + SceneBuildingState::kSunColor, 7);
  t.parse();
  EXPECT_EQ(r8(t.c, t.state + SceneBuildingState::kSunPresent), 0);
  EXPECT_EQ(r32(t.c, t.state + SceneBuildingState::kDynamicLightsPresent), 0u);
  EXPECT_EQ(r32(t.c, kVertexLightingRoutine), kLightVertexesSphere.address);
  EXPECT_EQ(t.at(SceneBuildingState::kWorldAmbientLight), (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(t.f(t.state + SceneBuildingState::kSunColor), 7.0f);  // not reset
}

TEST(ParseWorldLightKeys, KeysOfAnyEntityLastOneWins) {
  KeysGuest t;
  t.g.f32(t.state + SceneBuildingState::kSunColor, 7);
  t.entity_text(
      "{\n\"classname\" \"world\"\n\"sun_angles\" \"0 90 0\"\n\"world_ambient\" \"1 2 3\"\n}\n"
      "{\n\"world_ambient\" \"4 5 6\"\n\"sun_flare_point\" \"10 20 30\"\n}\n");
  t.parse();
  // angles without a colour: the sun is present and keeps the earlier colour
  EXPECT_EQ(r8(t.c, t.state + SceneBuildingState::kSunPresent), 1);
  EXPECT_EQ(t.f(t.state + SceneBuildingState::kSunColor), 7.0f);
  const auto sun = t.at(SceneBuildingState::kSunDirection);
  EXPECT_NEAR(sun[0], 0, 1e-6);
  EXPECT_NEAR(sun[1], 1, 1e-6);
  EXPECT_EQ(t.at(SceneBuildingState::kWorldAmbientLight), (std::array<float, 3>{4, 5, 6}));
  EXPECT_EQ(t.at(SceneBuildingState::kSunFlarePoint), (std::array<float, 3>{10, 20, 30}));
}

TEST(ParseWorldLightKeys, SunColourTakesTheLightShift) {
  KeysGuest t;
  t.setting(LightSetting::LightShift, 2, 2);
  w32(t.c, kOverbrightBits, 1);
  // a value token that is itself a key name is consumed as the value
  t.entity_text("\"sun_colour\" \"100 50 25\" \"world_ambient\" \"sun_colour\"");
  t.parse();
  EXPECT_EQ(t.at(SceneBuildingState::kSunColor), (std::array<float, 3>{200, 100, 50}));
  EXPECT_EQ(r8(t.c, t.state + SceneBuildingState::kSunPresent), 1);
}

TEST(ParseWorldLightKeys, ShortSunAnglesStartFromZero) {
  KeysGuest t;
  t.entity_text("\"sun_angles\" \"-90\"");
  const std::string trace = t.g.trace_of([&] { t.parse(); });
  EXPECT_NE(trace.find("fewer than three"), std::string::npos);
  const auto sun = t.at(SceneBuildingState::kSunDirection);  // pitch -90 alone: straight up
  EXPECT_NEAR(sun[0], 0, 1e-6);
  EXPECT_NEAR(sun[2], 1, 1e-6);
}

// The flare keys go through the flare unit: the point marks the sun flare's point as set, and
// the portal value sets the flag unless it equals the reference (0); it never clears it.
TEST(ParseWorldLightKeys, SunFlareKeysSetThePointAndThePortalFlag) {
  struct Case {
    const char* text;
    uint8_t point_set, in_portal;
    std::array<float, 3> point;
  };
  const Case cases[] = {
      {"\"sun_flare_point\" \"1 2 3\"", 1, 0, {1, 2, 3}},
      {"\"sun_flare_point\" \"4\"", 1, 0, {4, 0, 0}},  // missing numbers are 0
      {"\"sun_flare_portal\" \"0\"", 0, 0, {9, 9, 9}},
      {"\"sun_flare_portal\" \"2\" \"sun_flare_portal\" \"0\"", 0, 1, {9, 9, 9}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    KeysGuest t;
    t.g.f32(kFloatZero, 0.0f);
    for (uint32_t i = 0; i < 3; ++i) t.g.f32(t.state + SceneBuildingState::kSunFlarePoint + 4 * i, 9);
    w8(t.c, kSunFlarePointSet, 0);
    w8(t.c, kSunFlare + LensFlare::kInPortalView, 0);
    t.entity_text(k.text);
    t.parse();
    EXPECT_EQ(r8(t.c, kSunFlarePointSet), k.point_set);
    EXPECT_EQ(r8(t.c, kSunFlare + LensFlare::kInPortalView), k.in_portal);
    EXPECT_EQ(t.at(SceneBuildingState::kSunFlarePoint), k.point);
  }
}

}  // namespace
}  // namespace recomp::engine
