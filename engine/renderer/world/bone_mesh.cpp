// The back end's handler of bone-weighted mesh surfaces: bone matrices of two frames blended once
// per surface, every vertex moved by its weighted bones into the tessellation batch.
#include "engine/globals.h"
#include "engine/renderer/backend/backend.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/models/models.h"
#include "engine/renderer/view/records.h"
#include "engine/renderer/world/models.h"
#include "engine/services.h"

namespace recomp::engine {

namespace {

constexpr uint32_t kBoneMeshFrameSize = 6188;  // the guest's frame
constexpr uint32_t kBlendedBones = 128;        // matrices the frame holds
constexpr uint32_t kBoneFloats = BoneMeshFile::kBoneSize / 4;

// A vertex: its own position (not read), normal, texture coordinates and weights; a weight: its
// bone, weight and offset in the bone's frame.
constexpr uint32_t kVertexNormal = 12, kVertexCoords = 24, kVertexWeightCount = 32;
constexpr uint32_t kWeightBone = 0, kWeightValue = 4, kWeightOffset = 8;

}  // namespace

void TessellateBoneMesh(CpuContext& c, uint32_t surface) {
  Local frame(c, kBoneMeshFrameSize);
  const uint32_t blended = frame.address();
  const uint32_t entity = r32(c, kBackEndStateRecord + BackEndState::kCurrentEntity);
  const int32_t old_frame = static_cast<int16_t>(r16(c, entity + SceneEntity::kFrame1));
  const int32_t new_frame = static_cast<int16_t>(r16(c, entity + SceneEntity::kFrame0));
  const double zero = ldf(c, kFloatZero);
  double back = zero, front = 1.0;
  if (old_frame != new_frame) {
    back = ldf(c, entity + SceneEntity::kLerpFraction);
    front = static_cast<float>(load<double>(c, kDoubleOne) - back);
  }
  const uint32_t header = surface + r32(c, surface + BoneMeshSurface::kOfsHeader);
  const uint32_t bones = r32(c, header + BoneMeshFile::kNumBones);
  const uint32_t frame_size = bones * BoneMeshFile::kBoneSize + MeshFrame::kSize;
  const uint32_t frames = header + r32(c, header + BoneMeshFile::kOfsFrames);
  const uint32_t frame1 = frames + static_cast<uint32_t>(new_frame) * frame_size;
  const uint32_t frame0 = frames + static_cast<uint32_t>(old_frame) * frame_size;

  const auto vertexes = static_cast<int32_t>(r32(c, surface + BoneMeshSurface::kNumVerts));
  const auto triangles = static_cast<int32_t>(r32(c, surface + BoneMeshSurface::kNumTriangles));
  call_c(c, service::kEnsureBatchRoom, vertexes, triangles * 3);
  const uint32_t index_count = TessellationBuffer::at(TessellationBuffer::kNumIndexes);
  const uint32_t vertex_count = TessellationBuffer::at(TessellationBuffer::kNumVertexes);
  const uint32_t first_index = r32(c, index_count), first_vertex = r32(c, vertex_count);

  const uint32_t list = surface + r32(c, surface + BoneMeshSurface::kOfsTriangles);
  for (int32_t j = 0; j < 3 * triangles; ++j) {
    const uint32_t at = TessellationBuffer::at(TessellationBuffer::kIndexes) + 4 * (first_index + static_cast<uint32_t>(j));
    w32(c, at, first_vertex + r32(c, list + 4 * static_cast<uint32_t>(j)));
  }
  w32(c, index_count, first_index + 3 * static_cast<uint32_t>(triangles));

  uint32_t matrices = frame1 + MeshFrame::kSize;
  const x87::Order blend = x87::cmp(back, zero);
  if (blend != x87::Order::Equal && blend != x87::Order::Unordered) {
    if (bones > kBlendedBones) {
      // The frame holds 128 blended matrices; more would be written past it.
      note_mended("TessellateBoneMesh", "more than 128 bones: drawn unblended");
    } else {
      const uint32_t from = frame0 + MeshFrame::kSize;
      for (uint32_t k = 0; k < bones * kBoneFloats; ++k) {
        stf(c, blended + 4 * k, front * ldf(c, matrices + 4 * k) + back * ldf(c, from + 4 * k));
      }
      matrices = blended;
    }
  }

  uint32_t vertex = surface + r32(c, surface + BoneMeshSurface::kOfsVerts);
  for (int32_t v = 0; v < vertexes; ++v) {
    const uint32_t n = first_vertex + static_cast<uint32_t>(v);
    double position[3] = {zero, zero, zero}, normal[3] = {zero, zero, zero};
    const double nx = ldf(c, vertex + kVertexNormal), ny = ldf(c, vertex + kVertexNormal + 4),
                 nz = ldf(c, vertex + kVertexNormal + 8);
    const auto weights = static_cast<int32_t>(r32(c, vertex + kVertexWeightCount));
    for (int32_t k = 0; k < weights; ++k) {
      const uint32_t weight = vertex + BoneMeshSurface::kVertexSize + BoneMeshSurface::kWeightSize * static_cast<uint32_t>(k);
      const uint32_t m = matrices + BoneMeshFile::kBoneSize * r32(c, weight + kWeightBone);
      const double w = ldf(c, weight + kWeightValue);
      const double ox = ldf(c, weight + kWeightOffset), oy = ldf(c, weight + kWeightOffset + 4),
                   oz = ldf(c, weight + kWeightOffset + 8);
      for (uint32_t r = 0; r < 3; ++r) {
        const uint32_t row = m + 16 * r;
        const double m0 = ldf(c, row), m1 = ldf(c, row + 4), m2 = ldf(c, row + 8), m3 = ldf(c, row + 12);
        position[r] += w * (m0 * ox + m1 * oy + m2 * oz + m3);
        normal[r] += w * (m0 * nx + m1 * ny + m2 * nz);
      }
    }
    for (uint32_t r = 0; r < 3; ++r) {
      stf(c, TessellationBuffer::at(TessellationBuffer::kPositions) + 16 * n + 4 * r, position[r]);
      stf(c, TessellationBuffer::at(TessellationBuffer::kNormals) + 16 * n + 4 * r, normal[r]);
    }
    const uint32_t coords = TessellationBuffer::at(TessellationBuffer::kTexCoords) + 16 * n;
    w32(c, coords, r32(c, vertex + kVertexCoords));
    w32(c, coords + 4, r32(c, vertex + kVertexCoords + 4));
    vertex += BoneMeshSurface::kVertexSize + BoneMeshSurface::kWeightSize * static_cast<uint32_t>(weights > 0 ? weights : 0);
  }
  w32(c, vertex_count, first_vertex + static_cast<uint32_t>(vertexes));
}

}  // namespace recomp::engine
