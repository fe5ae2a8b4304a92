#include "engine/renderer/scene_entities/scene_entities.h"

namespace recomp::engine {

std::vector<DispatchEntry> renderer_scene_entities_lighting_entries() { return {}; }

}  // namespace recomp::engine
