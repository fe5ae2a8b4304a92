#pragma once
// Stencil shadow volumes and lens flares: the shadow batch drawn as volume sides into the stencil
// buffer, the darkening of the stencilled pixels after the scene, the screen-space flares at the
// sun, marked entities and lights, and the pool of depth-tested flares.
#include <cstdint>

#include "engine/services.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// What the shadow code reads of the entity being drawn. Owned by the lighting unit: the unit
// vector towards the light in the entity's axes.
inline constexpr uint32_t kEntityLightDirection = 376;  // SceneEntity: 3 floats

// How far a shadow batch's vertexes are pushed away from the light: a supplied value (the
// image's constant has no known place); long enough to leave any room of a level.
inline constexpr double kShadowExtrusion = 512.0;

void DrawShadowVolume(CpuContext& c);
void DrawShadowVolumeSides(CpuContext& c);
void DarkenShadowedPixels(CpuContext& c);

inline constexpr DispatchEntry kDrawShadowVolume = c_entry<service::kDrawShadowVolumeBatch, &DrawShadowVolume>;
inline constexpr DispatchEntry kDarkenShadowedPixels = c_entry<service::kFinishStencilShadows, &DarkenShadowedPixels>;
inline constexpr DispatchEntry kDrawShadowVolumeSides = c_entry<0, &DrawShadowVolumeSides>;  // no address

}  // namespace recomp::engine
