#pragma once
// The first half of the renderer's scene building: entity lighting (light grid, six-direction
// sphere lighting, dynamic lights in local space, the vertex-lighting routines, the level's light
// keys), the batch room test and quad writer, the entity surfaces that are not models (sprites,
// beams, polygons, reduced meshes), stencil shadow volumes and lens flares. Each unit's entries and
// records are in its own header.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// Each unit's natives, in its own source file.
std::vector<DispatchEntry> renderer_scene_entities_lighting_entries();  // entity lighting, light keys
std::vector<DispatchEntry> renderer_scene_entities_surface_entries();   // batch room, quads, entity surfaces, beams
std::vector<DispatchEntry> renderer_scene_entities_shadow_entries();    // stencil shadows, flares
std::vector<DispatchEntry> renderer_scene_entities_entries();

}  // namespace recomp::engine
