#include "engine/renderer/scene_entities/scene_entities.h"

#include "modules/framework/module.h"

namespace recomp::engine {

std::vector<DispatchEntry> renderer_scene_entities_entries() {
  std::vector<DispatchEntry> out;
  fw::append(out, renderer_scene_entities_lighting_entries());
  fw::append(out, renderer_scene_entities_surface_entries());
  fw::append(out, renderer_scene_entities_shadow_entries());
  return out;
}

}  // namespace recomp::engine
