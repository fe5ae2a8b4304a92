#include <gtest/gtest.h>

#include "engine/renderer/scene_entities/lighting.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine {
namespace {

TEST(SceneBuildingState, OneZeroedBlockPerRun) {
  testing::EngineGuest g;
  const uint32_t at = scene_building_state(g.c);
  ASSERT_NE(at, 0u);
  EXPECT_EQ(scene_building_state(g.c), at);
  for (uint32_t k = 0; k < SceneBuildingState::kSize; k += 4) EXPECT_EQ(r32(g.c, at + k), 0u) << k;
  EXPECT_EQ(light_setting_slot(g.c, LightSetting::DirectedScale), at + SceneBuildingState::kSettings + 4);
}

}  // namespace
}  // namespace recomp::engine
