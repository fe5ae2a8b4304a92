// Point and box queries against the world's node tree.
#include "engine/renderer/shaders/shaders.h"
#include "engine/renderer/world/walk.h"
#include "engine/renderer/world/walk_internal.h"
#include "engine/utilities/maths/maths.h"

namespace recomp::engine {

namespace {

using namespace walk;

constexpr uint32_t kProjectionExcludedSurface = 0x30;  // byte +88 of the shader
constexpr uint32_t kProjectionExcludedContent = 0x40;  // byte +92

bool inner(const CpuContext& c, uint32_t node) { return word(c, node + WorldNode::kContents) == -1; }

// Whether a polygon projection may use the surface of entry.
bool projectable(CpuContext& c, uint32_t entry, uint32_t mins, uint32_t maxs, uint32_t direction) {
  const uint32_t shader = r32(c, entry + SurfaceTableEntry::kShader);
  if ((r8(c, shader + ShaderRecord::kSurfaceBitsA) & kProjectionExcludedSurface) != 0 ||
      (r8(c, shader + ShaderRecord::kSurfaceBitsB) & kProjectionExcludedContent) != 0)
    return false;
  const uint32_t d = r32(c, entry + SurfaceTableEntry::kData);
  const uint32_t kind = r32(c, d);
  if (kind == surface_kind::kGrid) return true;
  if (kind != surface_kind::kFace) return false;
  const uint32_t plane = d + FaceSurface::kPlane;
  const int32_t side = call_c<int32_t, kClassifyBoxToPlane>(c, mins, maxs, plane);
  if (side == kBoxFront || side == kBoxBehind) return false;
  const double dot = ldf(c, plane + 8) * ldf(c, direction + 8) + ldf(c, plane + 4) * ldf(c, direction + 4) +
                     ldf(c, plane) * ldf(c, direction);
  return !(dot > ldd(c, kFaceFacing));
}

}  // namespace

uint32_t FindWorldLeaf(CpuContext& c, uint32_t point) {
  const uint32_t world = r32(c, kWorldPointer);
  if (world == 0) renderer_error(c, "FindWorldLeaf", 1, kNoWorldText);
  uint32_t node = r32(c, world + WorldRecord::kNodes);
  while (inner(c, node)) {
    const uint32_t plane = r32(c, node + WorldNode::kPlane);
    const double d = ldf(c, plane + 8) * ldf(c, point + 8) + ldf(c, plane + 4) * ldf(c, point + 4) +
                     ldf(c, plane) * ldf(c, point) - ldf(c, plane + Plane::kDist);
    node = r32(c, node + WorldNode::kChildren + (d > ldf(c, kFloatZero) ? 0 : 4));
  }
  return node;
}

void CollectSurfacesInBox(CpuContext& c, uint32_t node, uint32_t mins, uint32_t maxs, uint32_t list, int32_t capacity,
                          uint32_t count_word, uint32_t direction) {
  while (inner(c, node)) {
    const int32_t side = call_c<int32_t, kClassifyBoxToPlane>(c, mins, maxs, r32(c, node + WorldNode::kPlane));
    if (side == kBoxFront) {
      node = r32(c, node + WorldNode::kChildren);
    } else if (side == kBoxBehind) {
      node = r32(c, node + WorldNode::kChildren + 4);
    } else {
      call_c<void, kCollectSurfacesInBox>(c, r32(c, node + WorldNode::kChildren), mins, maxs, list, capacity,
                                          count_word, direction);
      node = r32(c, node + WorldNode::kChildren + 4);
    }
  }
  const uint32_t run = r32(c, node + WorldNode::kLeafSurfaces);
  const int32_t surfaces = word(c, node + WorldNode::kLeafSurfaceCount);
  const uint32_t stamp = r32(c, kViewCounter);
  for (int32_t i = 0; i < surfaces; ++i) {
    const int32_t listed = word(c, count_word);
    if (listed >= capacity) return;
    const uint32_t entry = r32(c, run + 4 * static_cast<uint32_t>(i));
    if (!projectable(c, entry, mins, maxs, direction)) w32(c, entry + SurfaceTableEntry::kViewStamp, stamp);
    if (r32(c, entry + SurfaceTableEntry::kViewStamp) != stamp) {
      w32(c, entry + SurfaceTableEntry::kViewStamp, stamp);
      w32(c, list + 4 * static_cast<uint32_t>(listed), r32(c, entry + SurfaceTableEntry::kData));
      w32(c, count_word, static_cast<uint32_t>(listed + 1));
    }
  }
}

}  // namespace recomp::engine
