// The batch room test and the flat quad writer that sprites, text and viewer-facing quads use.
#include "engine/renderer/scene_entities/surfaces.h"

#include "engine/renderer/interface.h"
#include "engine/renderer/scene_entities/scene_entities.h"
#include "engine/renderer/scene_entities/surfaces_internal.h"

namespace recomp::engine {

using namespace batch_fields;

void EnsureBatchRoom(CpuContext& c, int32_t vertexes, int32_t indexes) {
  if (vertex_count(c) + vertexes < TB::kMaxVertexes && index_count(c) + indexes < TB::kMaxIndexes) return;
  call_c(c, service::kFlushBatch);
  // What the batch held is drawn before a request that no batch can hold is reported.
  if (vertexes >= TB::kMaxVertexes)
    renderer_error(c, "EnsureBatchRoom", 1, kBatchVertexLimitText, vertexes, TB::kMaxVertexes);
  if (indexes >= TB::kMaxIndexes)
    renderer_error(c, "EnsureBatchRoom", 1, kBatchIndexLimitText, indexes, TB::kMaxIndexes);
  call_c(c, service::kStartBatch, r32(c, TB::at(TB::kShader)), r32(c, TB::at(TB::kFogNumber)));
}

void AddBatchQuad(CpuContext& c, uint32_t centre, uint32_t left, uint32_t up, uint32_t color_bytes, float s1, float t1,
                  float s2, float t2) {
  make_room(c, 4, 6);
  const int32_t v = vertex_count(c), n = index_count(c);
  const int32_t order[6] = {0, 1, 3, 3, 1, 2};
  for (int32_t k = 0; k < 6; ++k) put_index(c, n + k, v + order[k]);
  // Corners: upper left, upper right, lower right, lower left as seen along the view's axes.
  const double side[4] = {1, -1, -1, 1}, height[4] = {1, 1, -1, -1};
  const float s[4] = {s1, s2, s2, s1}, t[4] = {t1, t1, t2, t2};
  const uint32_t rgba = r32(c, color_bytes);
  for (int32_t k = 0; k < 4; ++k) {
    for (uint32_t a = 0; a < 3; ++a) {
      const double p = ldf(c, centre + 4 * a) + side[k] * ldf(c, left + 4 * a) + height[k] * ldf(c, up + 4 * a);
      stf(c, position(v + k) + 4 * a, p);
      stf(c, normal(v + k) + 4 * a, 0.0 - ldf(c, kViewAxis + 4 * a));
    }
    store(c, tex_coords(v + k), s[k]);
    store(c, tex_coords(v + k) + 4, t[k]);
    store(c, tex_coords(v + k) + 8, s[k]);
    store(c, tex_coords(v + k) + 12, t[k]);
    w32(c, color(v + k), rgba);
  }
  set_vertex_count(c, v + 4);
  set_index_count(c, n + 6);
  w32(c, TB::at(TB::kVertexColorsSet), 1);
}

void AddBatchQuadUnitTexCoords(CpuContext& c, uint32_t centre, uint32_t left, uint32_t up, uint32_t color_bytes) {
  AddBatchQuad(c, centre, left, up, color_bytes, 0.0f, 0.0f, 1.0f, 1.0f);
}

std::vector<DispatchEntry> renderer_scene_entities_surface_entries() {
  return {kEnsureBatchRoom};  // the back end reaches the others through the image's surface table
}

}  // namespace recomp::engine
