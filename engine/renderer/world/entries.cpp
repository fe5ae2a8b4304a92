#include "engine/renderer/world/world.h"

#include "modules/framework/module.h"

namespace recomp::engine {

std::vector<DispatchEntry> renderer_world_entries() {
  std::vector<DispatchEntry> out;
  fw::append(out, renderer_world_load_entries());
  fw::append(out, renderer_world_surface_entries());
  fw::append(out, renderer_world_walk_entries());
  fw::append(out, renderer_world_model_entries());
  return out;
}

}  // namespace recomp::engine
