#pragma once
// Writers into the tessellation batch: the room test, flat quads, the entity shapes that are not
// models (sprites, beams, the axis marker), scene polygons and reduced meshes.
#include <cstdint>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// The room test: flushes and restarts a batch that the request would overflow; a request that
// no batch can hold is reported.
void EnsureBatchRoom(CpuContext& c, int32_t vertexes, int32_t indexes);

// One flat single-coloured quad: centre, left and up half extents, four colour bytes, texture
// rectangle.
void AddBatchQuad(CpuContext& c, uint32_t centre, uint32_t left, uint32_t up, uint32_t color, float s1, float t1,
                  float s2, float t2);
void AddBatchQuadUnitTexCoords(CpuContext& c, uint32_t centre, uint32_t left, uint32_t up, uint32_t color);

inline constexpr DispatchEntry kEnsureBatchRoom = c_entry<0x48f590, &EnsureBatchRoom>;
inline constexpr DispatchEntry kAddBatchQuad = c_entry<0, &AddBatchQuad>;
inline constexpr DispatchEntry kAddBatchQuadUnitTexCoords = c_entry<0, &AddBatchQuadUnitTexCoords>;

}  // namespace recomp::engine
