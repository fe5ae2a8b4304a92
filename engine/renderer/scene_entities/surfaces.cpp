#include "engine/renderer/scene_entities/scene_entities.h"

namespace recomp::engine {

std::vector<DispatchEntry> renderer_scene_entities_surface_entries() { return {}; }

}  // namespace recomp::engine
