#pragma once
// Helpers of the batch writers: fields of the tessellation batch by vertex and index, and the
// in-place room test of the writers that never report.
#include <cstdint>

#include "engine/globals.h"
#include "engine/renderer/backend/backend.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/view/records.h"
#include "engine/services.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine::batch_fields {

using TB = TessellationBuffer;

inline int32_t vertex_count(CpuContext& c) { return static_cast<int32_t>(r32(c, TB::at(TB::kNumVertexes))); }
inline int32_t index_count(CpuContext& c) { return static_cast<int32_t>(r32(c, TB::at(TB::kNumIndexes))); }
inline void set_vertex_count(CpuContext& c, int32_t n) { w32(c, TB::at(TB::kNumVertexes), static_cast<uint32_t>(n)); }
inline void set_index_count(CpuContext& c, int32_t n) { w32(c, TB::at(TB::kNumIndexes), static_cast<uint32_t>(n)); }

inline uint32_t position(int32_t v) { return TB::at(TB::kPositions) + 16 * static_cast<uint32_t>(v); }
inline uint32_t normal(int32_t v) { return TB::at(TB::kNormals) + 16 * static_cast<uint32_t>(v); }
inline uint32_t tex_coords(int32_t v) { return TB::at(TB::kTexCoords) + 16 * static_cast<uint32_t>(v); }
inline uint32_t color(int32_t v) { return TB::at(TB::kVertexColors) + 4 * static_cast<uint32_t>(v); }
inline uint32_t light_bits(int32_t v) { return TB::at(TB::kVertexLightBits) + 4 * static_cast<uint32_t>(v); }
inline uint32_t index(int32_t n) { return TB::at(TB::kIndexes) + 4 * static_cast<uint32_t>(n); }

inline void put_index(CpuContext& c, int32_t n, int32_t vertex) { w32(c, index(n), static_cast<uint32_t>(vertex)); }

// Flushes the batch and starts an empty one of the same shader and fog.
inline void restart_batch(CpuContext& c) {
  call_c(c, service::kFlushBatch);
  call_c(c, service::kStartBatch, r32(c, TB::at(TB::kShader)), r32(c, TB::at(TB::kFogNumber)));
}

// The room test of the writers without an error path: the piece always fits an empty batch.
inline void make_room(CpuContext& c, int32_t vertexes, int32_t indexes) {
  if (vertex_count(c) + vertexes >= TB::kMaxVertexes || index_count(c) + indexes >= TB::kMaxIndexes)
    restart_batch(c);
}

// The back end's current entity and view.
inline uint32_t current_entity(CpuContext& c) { return r32(c, kBackEndStateRecord + BackEndState::kCurrentEntity); }
inline constexpr uint32_t kBackEndView = kBackEndStateRecord + BackEndState::kViewParameters;
inline constexpr uint32_t kViewOrigin = kBackEndView + ViewRecord::kView + Orientation::kOrigin;
inline constexpr uint32_t kViewAxis = kBackEndView + ViewRecord::kView + Orientation::kAxis;  // forward, left, up

}  // namespace recomp::engine::batch_fields
