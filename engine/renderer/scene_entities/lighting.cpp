// The scene-building state block and the entity lighting's entry list.
#include "engine/renderer/scene_entities/lighting.h"

#include "engine/data/supplied.h"
#include "engine/renderer/scene_entities/scene_entities.h"

namespace recomp::engine {

static_assert(SceneBuildingState::kSize == 756, "the supplied block's size");

uint32_t scene_building_state(CpuContext& c) { return supplied(c, Supplied::SceneBuildingState); }

uint32_t light_setting_slot(CpuContext& c, LightSetting s) {
  return scene_building_state(c) + SceneBuildingState::kSettings + 4 * static_cast<uint32_t>(s);
}

std::vector<DispatchEntry> renderer_scene_entities_lighting_entries() { return {}; }

}  // namespace recomp::engine
