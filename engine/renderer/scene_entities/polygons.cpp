// Surface routines of scene polygons (a fan of the caller's vertexes) and of the world's reduced
// meshes (vertexes past the kept count folded onto kept ones).
#include <algorithm>
#include <vector>

#include "engine/renderer/scene/scene.h"
#include "engine/renderer/scene_entities/surfaces.h"
#include "engine/renderer/scene_entities/surfaces_internal.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/renderer/world/walk.h"
#include "engine/renderer/world/world.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine {

namespace polygon_surfaces {

using namespace batch_fields;

// Scales a mesh's bounding radius before its detail fraction is taken; the image's value is not
// known, this is the neutral one.
constexpr double kDetailRadiusFactor = 1.0;
// Shader surface bits that keep dynamic light off a batch.
constexpr uint32_t kNoDynamicLightBits = 0x800004;

constexpr uint32_t kBackEndLightCount =
    kBackEndStateRecord + BackEndState::kViewDefinition + SceneDefinition::kLightCount;

void copy_vertex(CpuContext& c, int32_t to, uint32_t from, bool normals) {
  for (uint32_t a = 0; a < 3; ++a) w32(c, position(to) + 4 * a, r32(c, from + ReducedMeshVertex::kPosition + 4 * a));
  w32(c, tex_coords(to), r32(c, from + ReducedMeshVertex::kTexCoords));
  w32(c, tex_coords(to) + 4, r32(c, from + ReducedMeshVertex::kTexCoords + 4));
  if (normals)
    for (uint32_t a = 0; a < 3; ++a) w32(c, normal(to) + 4 * a, r32(c, from + ReducedMeshVertex::kNormal + 4 * a));
  w32(c, color(to), r32(c, from + ReducedMeshVertex::kColor));
}

}  // namespace polygon_surfaces

void AddPolygonSurface(CpuContext& c, uint32_t surface) {
  using namespace batch_fields;
  int32_t n = static_cast<int32_t>(r32(c, surface + ScenePolygon::kVertexCount));
  if (n < 0) {
    // A negative count would lower the batch's own count.
    note_mended("AddPolygonSurface", "negative vertex count: nothing added");
    n = 0;
  }
  EnsureBatchRoom(c, n, 3 * (n - 2));
  const int32_t b = vertex_count(c);
  int32_t m = index_count(c);
  const uint32_t vertexes = r32(c, surface + ScenePolygon::kVertexes);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t from = vertexes + PolygonVertex::kSize * static_cast<uint32_t>(i);
    for (uint32_t a = 0; a < 3; ++a) w32(c, position(b + i) + 4 * a, r32(c, from + PolygonVertex::kPosition + 4 * a));
    w32(c, tex_coords(b + i), r32(c, from + PolygonVertexFields::kTexCoords));
    w32(c, tex_coords(b + i) + 4, r32(c, from + PolygonVertexFields::kTexCoords + 4));
    w32(c, color(b + i), r32(c, from + PolygonVertexFields::kColor));
  }
  for (int32_t i = 0; i + 2 < n; ++i) {
    put_index(c, m++, b);
    put_index(c, m++, b + i + 1);
    put_index(c, m++, b + i + 2);
  }
  set_vertex_count(c, b + n);
  set_index_count(c, m);
  w32(c, TB::at(TB::kVertexColorsSet), 1);
}

void AddReducedMeshSurface(CpuContext& c, uint32_t surface) {
  using namespace batch_fields;
  using namespace polygon_surfaces;
  const uint32_t frame = r32(c, kBackEndStateRecord + BackEndState::kSmpFrame);
  const uint32_t bits = r32(c, surface + ReducedMesh::kLightMasks + 4 * (frame & 1));
  const uint32_t shader = r32(c, TB::at(TB::kShader));
  uint32_t batch_bits = r32(c, TB::at(TB::kLightMask)) | bits;
  if (r32(c, shader + ShaderRecord::kSurfaceBitsA) & kNoDynamicLightBits) batch_bits = 0;
  w32(c, TB::at(TB::kLightMask), batch_bits);

  const int32_t total = static_cast<int32_t>(r32(c, surface + ReducedMesh::kVertexCount));
  const int32_t index_total = static_cast<int32_t>(r32(c, surface + ReducedMesh::kIndexCount));
  const uint32_t vertexes = r32(c, surface + ReducedMesh::kVertexes);
  const auto vertex = [&](int32_t i) { return vertexes + ReducedMeshVertex::kSize * static_cast<uint32_t>(i); };
  const double fraction = call_c<double>(c, kComputeDetailFraction.address, surface + ReducedMesh::kCentre,
                                         static_cast<float>(ldf(c, surface + ReducedMesh::kRadius) * kDetailRadiusFactor),
                                         load<float>(c, vertex(1) + ReducedMeshVertex::kLodValue),
                                         load<float>(c, vertex(2) + ReducedMeshVertex::kLodValue));
  // Truncated as the guest's conversion does: a value from the map out of range gives no UB.
  const auto truncate = [&](double v) { return static_cast<int32_t>(x87_truncate_to_int64(c, v)); };
  int32_t count = truncate(static_cast<double>(total) * fraction);
  const double least = ldf(c, vertex(0) + ReducedMeshVertex::kLodValue);
  if (static_cast<double>(count) < least) count = truncate(least);
  count = std::min(count, total);
  if (count <= 0) return;

  EnsureBatchRoom(c, count, index_total);
  const int32_t b = vertex_count(c);
  int32_t m = index_count(c);
  const uint32_t indexes = r32(c, surface + ReducedMesh::kIndexes);
  const auto mesh_index = [&](int32_t k) { return static_cast<int32_t>(r32(c, indexes + 4 * static_cast<uint32_t>(k))); };
  if (count == total) {
    for (int32_t k = 0; k < index_total; ++k) put_index(c, m++, b + mesh_index(k));
  } else {
    // The map's collapse data is trusted nowhere: a target that is not an earlier vertex folds
    // onto vertex 0, and a triangle naming a vertex the mesh lacks is dropped.
    std::vector<int32_t> remap(static_cast<size_t>(total));
    for (int32_t i = 0; i < total; ++i) {
      if (i < count) {
        remap[static_cast<size_t>(i)] = i;
        continue;
      }
      const int32_t target = static_cast<int32_t>(r32(c, vertex(i) + ReducedMeshVertex::kCollapseTarget));
      if (target < 0 || target >= i) {
        note_mended("AddReducedMeshSurface", "collapse target outside the earlier vertexes: folded onto vertex 0");
        remap[static_cast<size_t>(i)] = 0;
      } else {
        remap[static_cast<size_t>(i)] = remap[static_cast<size_t>(target)];
      }
    }
    for (int32_t k = 0; k + 2 < index_total; k += 3) {
      int32_t t[3];
      bool inside = true;
      for (int32_t j = 0; j < 3; ++j) {
        const int32_t i = mesh_index(k + j);
        inside = inside && i >= 0 && i < total;
        t[j] = inside ? remap[static_cast<size_t>(i)] : 0;
      }
      if (!inside) {
        note_mended("AddReducedMeshSurface", "triangle names a vertex outside the mesh: dropped");
        continue;
      }
      if (t[0] == t[1] || t[1] == t[2] || t[2] == t[0]) continue;
      for (int32_t j = 0; j < 3; ++j) put_index(c, m++, b + t[j]);
    }
  }
  set_index_count(c, m);

  const bool normals = r32(c, shader + ShaderRecord::kReadsNormals) != 0 ||
                       r32(c, shader + ShaderRecord::kHasEntityLitStage) != 0 || r32(c, kBackEndLightCount) != 0;
  w32(c, TB::at(TB::kVertexColorsSet), 1);
  for (int32_t i = 0; i < count; ++i) {
    copy_vertex(c, b + i, vertex(i), normals);
    w32(c, light_bits(b + i), bits);
  }
  set_vertex_count(c, b + count);
}

}  // namespace recomp::engine
