#include "engine/renderer/world/world.h"

namespace recomp::engine {

std::vector<DispatchEntry> renderer_world_model_entries() { return {}; }

}  // namespace recomp::engine
