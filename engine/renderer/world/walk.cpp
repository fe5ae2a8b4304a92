// The visibility walk: the nodes a view's cluster can see are marked, the tree is walked against
// the view planes, and each surface of a reached leaf is culled, lit and queued once per view.
// Inline map models run the same per-surface step.
#include "engine/renderer/world/walk.h"

#include "engine/renderer/display/display.h"
#include "engine/renderer/scene/scene.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/renderer/view/view.h"
#include "engine/renderer/world/walk_internal.h"
#include "engine/services.h"
#include "engine/utilities/maths/maths.h"
#include "modules/framework/module.h"

namespace recomp::engine {

namespace {

using namespace walk;

constexpr int32_t kInnerNode = -1;
constexpr uint32_t kAllPlanes = 31;
constexpr uint32_t kWorldSortBits = kWorldEntityNumber << 12;
constexpr uint32_t kBoundsStart = 0x47C34F80;      // 99999.0
constexpr uint32_t kBoundsStartLow = 0xC7C34F80;   // -99999.0
constexpr int32_t kMostSceneLights = 32;

// Grids, triangle soups and faces seen from their undrawn side leave the view here.
bool surface_culled(CpuContext& c, uint32_t g, uint32_t shader, uint32_t kind) {
  if (kind == surface_kind::kGrid) {
    if (variable_integer(c, kNoPatchesVariable) != 0) return true;
    const float radius = as_float(c, g + GridSurface::kRadius);
    const int32_t r = word(c, kCurrentEntityNumber) == static_cast<int32_t>(kWorldEntityNumber)
                          ? test_world_sphere(c, g + GridSurface::kCentre, radius)
                          : test_local_sphere(c, g + GridSurface::kCentre, radius);
    if (r == kCullOutside) {
      count(c, world_counter::kPatchSphereOut);
      return true;
    }
    if (r != kCullClipped) {
      count(c, world_counter::kPatchSphereIn);
      return false;
    }
    count(c, world_counter::kPatchSphereClip);
    const int32_t b = test_box(c, g + GridSurface::kMins);
    if (b == kCullOutside) {
      count(c, world_counter::kPatchBoxOut);
      return true;
    }
    count(c, b == kCullInside ? world_counter::kPatchBoxIn : world_counter::kPatchBoxClip);
    return false;
  }
  if (kind == surface_kind::kTriangles) return test_box(c, g + TriangleSurface::kMins) == kCullOutside;
  if (kind == surface_kind::kFace) {
    const int32_t cull_mode = word(c, shader + ShaderRecord::kCullMode);
    if (cull_mode == 2 || variable_integer(c, kFacePlaneCullVariable) == 0) return false;
    const uint32_t normal = g + FaceSurface::kPlane + Plane::kNormal;
    const double d = ldf(c, kOrientationViewOrigin) * ldf(c, normal) +
                     ldf(c, kOrientationViewOrigin + 4) * ldf(c, normal + 4) +
                     ldf(c, kOrientationViewOrigin + 8) * ldf(c, normal + 8);
    const double dist = ldf(c, g + FaceSurface::kPlane + Plane::kDist);
    const double tolerance = ldf(c, kRampScale);
    return cull_mode == 0 ? d < dist - tolerance : d > dist + tolerance;
  }
  return false;
}

// Clears the bit of every light whose distance to the face's plane is beyond its radius.
uint32_t face_lights(CpuContext& c, uint32_t g, uint32_t mask) {
  const uint32_t normal = g + FaceSurface::kPlane + Plane::kNormal;
  const double dist = ldf(c, g + FaceSurface::kPlane + Plane::kDist);
  const int32_t lights = word(c, kSceneLightCountWord);
  for (int32_t i = 0; i < lights; ++i) {
    if ((mask & light_bit(i)) == 0) continue;
    const uint32_t light = scene_light(c, i) + SceneLight::kLocalOrigin;
    const double d = ldf(c, light) * ldf(c, normal) + ldf(c, light + 4) * ldf(c, normal + 4) +
                     ldf(c, light + 8) * ldf(c, normal + 8) - dist;
    const double radius = ldf(c, scene_light(c, i) + SceneLight::kIntensity);
    if (d < -radius || d > radius) mask &= ~light_bit(i);
  }
  return mask;
}

void mark_visible_nodes(CpuContext& c) {
  const uint32_t world = r32(c, kWorldPointer);
  if (world == 0) renderer_error(c, "AddWorldToView", 1, kNoWorldText);

  uint32_t n = r32(c, world + WorldRecord::kNodes);
  while (word(c, n + WorldNode::kContents) == kInnerNode) {
    const uint32_t plane = r32(c, n + WorldNode::kPlane);
    const double d = ldf(c, plane + 8) * ldf(c, kViewPvsOrigin + 8) + ldf(c, plane + 4) * ldf(c, kViewPvsOrigin + 4) +
                     ldf(c, plane) * ldf(c, kViewPvsOrigin) - ldf(c, plane + Plane::kDist);
    n = r32(c, n + WorldNode::kChildren + (d > ldf(c, kFloatZero) ? 0 : 4));
  }
  const int32_t cluster = word(c, n + WorldNode::kCluster);

  const uint32_t show = r32(c, kShowClusterVariable);
  if (cluster == word(c, kViewCluster) && r32(c, kSceneAreaMaskChanged) == 0 &&
      r32(c, show + ConsoleVariable::kModified) == 0)
    return;
  if (r32(c, show + ConsoleVariable::kModified) != 0 || variable_integer(c, kShowClusterVariable) != 0) {
    w32(c, show + ConsoleVariable::kModified, 0);
    if (variable_integer(c, kShowClusterVariable) != 0)
      renderer_print(c, 0, kShowClusterText, cluster, r32(c, n + WorldNode::kArea));
  }
  const uint32_t stamp = r32(c, kNodeMarkStamp) + 1;
  w32(c, kNodeMarkStamp, stamp);
  w32(c, kViewCluster, static_cast<uint32_t>(cluster));

  const uint32_t nodes = r32(c, world + WorldRecord::kNodes);
  const int32_t node_count = word(c, world + WorldRecord::kNodeCount);
  if (variable_integer(c, kNoVisibilityVariable) != 0 || cluster == -1) {
    for (int32_t i = 0; i < node_count; ++i) {
      const uint32_t node = nodes + WorldNode::kSize * static_cast<uint32_t>(i);
      if (word(c, node + WorldNode::kContents) != 1) w32(c, node + WorldNode::kMarkStamp, stamp);
    }
    return;
  }
  const int32_t clusters = word(c, world + WorldRecord::kClusterCount);
  const uint32_t rows = r32(c, world + WorldRecord::kVisibility);
  const uint32_t row = rows == 0 || cluster < 0 || cluster >= clusters
                           ? r32(c, world + WorldRecord::kNoVisibility)
                           : rows + static_cast<uint32_t>(cluster) * r32(c, world + WorldRecord::kClusterBytes);
  for (int32_t i = 0; i < node_count; ++i) {
    const uint32_t node = nodes + WorldNode::kSize * static_cast<uint32_t>(i);
    const int32_t leaf_cluster = word(c, node + WorldNode::kCluster);
    const int32_t area = word(c, node + WorldNode::kArea);
    if (leaf_cluster < 0 || leaf_cluster >= clusters) continue;
    if ((r8(c, row + static_cast<uint32_t>(leaf_cluster >> 3)) & (1u << (leaf_cluster & 7))) == 0) continue;
    if ((r8(c, kSceneAreaMask + static_cast<uint32_t>(area >> 3)) & (1u << (area & 7))) != 0) continue;
    for (uint32_t up = node; up != 0 && r32(c, up + WorldNode::kMarkStamp) != stamp; up = r32(c, up + WorldNode::kParent))
      w32(c, up + WorldNode::kMarkStamp, stamp);
  }
}

}  // namespace

void CullAndQueueWorldSurface(CpuContext& c, uint32_t entry, uint32_t mask, bool grid_lights_by_call) {
  const uint32_t stamp = r32(c, kViewCounter);
  if (r32(c, entry + SurfaceTableEntry::kViewStamp) == stamp) return;
  w32(c, entry + SurfaceTableEntry::kViewStamp, stamp);

  const uint32_t g = r32(c, entry + SurfaceTableEntry::kData);
  const uint32_t shader = r32(c, entry + SurfaceTableEntry::kShader);
  const uint32_t kind = r32(c, g);
  if (variable_integer(c, kNoCullVariable) == 0 && surface_culled(c, g, shader, kind)) return;

  uint32_t lit = 0;
  if (mask != 0) {
    const uint32_t list = 4 * r32(c, kBackEndDataIndex);
    uint32_t m = 0;
    if (kind == surface_kind::kFace) {
      m = face_lights(c, g, mask);
      if (m == 0) count(c, world_counter::kLightCulledSurfaces);
      w32(c, g + FaceSurface::kLightMasks + list, m);
    } else if (kind == surface_kind::kGrid) {
      m = grid_lights_by_call ? call_c<uint32_t, kClipLightBitsToPatch>(c, g, mask) : ClipLightBitsToPatch(c, g, mask);
    } else if (kind == surface_kind::kTriangles) {
      m = mask;
      w32(c, g + TriangleSurface::kLightMasks + list, m);
    }
    if (m != 0) {
      count(c, world_counter::kLitSurfaces);
      lit = 1;
    }
  }

  if (r32(c, shader + ShaderRecord::kSortAsTwo) != 0) {  // a portal surface: listed, not drawn here
    call_c<void, kNoteSkySurface>(c, entry);
    return;
  }
  call_c<void, kQueueDrawSurface>(c, g, shader, r32(c, entry + SurfaceTableEntry::kFogIndex), lit);
}

uint32_t ClipLightBitsToPatch(CpuContext& c, uint32_t grid, uint32_t mask) {
  const int32_t lights = word(c, kSceneLightCountWord);
  for (int32_t i = 0; i < lights; ++i) {
    if ((mask & light_bit(i)) == 0) continue;
    const uint32_t light = scene_light(c, i);
    const uint32_t p = light + SceneLight::kLocalOrigin;
    const double r = ldf(c, light + SceneLight::kIntensity);
    for (uint32_t k = 0; k < 12; k += 4) {
      const double v = ldf(c, p + k);
      if (v - r > ldf(c, grid + GridSurface::kMaxs + k) || v + r < ldf(c, grid + GridSurface::kMins + k)) {
        mask &= ~light_bit(i);
        break;
      }
    }
  }
  if (mask == 0) count(c, world_counter::kLightCulledSurfaces);
  w32(c, grid + GridSurface::kLightMasks + 4 * r32(c, kBackEndDataIndex), mask);
  return mask;
}

void AddWorldToView(CpuContext& c) {
  if (variable_integer(c, kDrawWorldVariable) == 0 || (r32(c, kSceneFlags) & kSceneNoWorld) != 0) return;
  w32(c, kCurrentEntityNumber, kWorldEntityNumber);
  w32(c, kCurrentEntitySortBits, kWorldSortBits);
  if (variable_integer(c, kLockNodeMarksVariable) == 0) mark_visible_nodes(c);

  for (uint32_t k = 0; k < 12; k += 4) {
    w32(c, kViewVisibleMins + k, kBoundsStart);
    w32(c, kViewVisibleMaxs + k, kBoundsStartLow);
  }
  int32_t lights = word(c, kSceneLightCountWord);
  if (lights > kMostSceneLights) {
    lights = kMostSceneLights;
    w32(c, kSceneLightCountWord, static_cast<uint32_t>(lights));
  }
  const uint32_t mask = lights >= 32 ? 0xFFFFFFFFu : lights <= 0 ? 0u : (1u << lights) - 1;

  const uint32_t world = r32(c, kWorldPointer);
  if (world == 0) {
    // Locked marks skip the missing-world check; without a world there is no tree to walk.
    note_mended("AddWorldToView", "no world loaded under locked node marks: nothing walked");
    return;
  }
  call_c<void, kWalkWorldNode>(c, r32(c, world + WorldRecord::kNodes), kAllPlanes, mask);
}

void WalkWorldNode(CpuContext& c, uint32_t node, uint32_t planes, uint32_t mask) {
  const uint32_t stamp = r32(c, kNodeMarkStamp);
  if (r32(c, node + WorldNode::kMarkStamp) != stamp) return;
  for (;;) {
    if (variable_integer(c, kNoCullVariable) == 0) {
      const uint32_t tested = r32(c, kViewFifthPlaneOn) != 0 ? 5 : 4;
      for (uint32_t k = 0; k < tested; ++k) {
        if ((planes & (1u << k)) == 0) continue;
        const int32_t r = call_c<int32_t, kClassifyBoxToPlane>(c, node + WorldNode::kMins, node + WorldNode::kMaxs,
                                                               kViewCullPlanes + Plane::kSize * k);
        if (r == kBoxBehind) return;
        if (r == kBoxFront) planes &= ~(1u << k);
      }
    }
    if (word(c, node + WorldNode::kContents) != kInnerNode) break;
    call_c<void, kWalkWorldNode>(c, r32(c, node + WorldNode::kChildren), planes, mask);
    node = r32(c, node + WorldNode::kChildren + 4);
    if (r32(c, node + WorldNode::kMarkStamp) != stamp) return;
  }

  count(c, world_counter::kLeafVisits);
  for (uint32_t k = 0; k < 12; k += 4)
    if (ldf(c, node + WorldNode::kMins + k) < ldf(c, kViewVisibleMins + k))
      w32(c, kViewVisibleMins + k, r32(c, node + WorldNode::kMins + k));
  for (uint32_t k = 0; k < 12; k += 4)
    if (ldf(c, node + WorldNode::kMaxs + k) > ldf(c, kViewVisibleMaxs + k))
      w32(c, kViewVisibleMaxs + k, r32(c, node + WorldNode::kMaxs + k));

  w32(c, kSkyNode, node);
  const uint32_t list = r32(c, node + WorldNode::kLeafSurfaces);
  const int32_t surfaces = word(c, node + WorldNode::kLeafSurfaceCount);
  for (int32_t i = 0; i < surfaces; ++i)
    CullAndQueueWorldSurface(c, r32(c, list + 4 * static_cast<uint32_t>(i)), mask, false);
}

void QueueInlineModelSurfaces(CpuContext& c, uint32_t entity) {
  const uint32_t model = call_c<uint32_t, kGetIndexedRecord112>(c, r32(c, entity + SceneEntity::kModel));
  const uint32_t sub = r32(c, model + RenderModel::kBrushModel);
  if (test_box(c, sub + Submodel::kMins) == kCullOutside) return;
  call_c(c, world_call::kLightInlineModel, sub);
  const uint32_t first = r32(c, sub + Submodel::kFirstSurface);
  for (int32_t i = 0; i < word(c, sub + Submodel::kSurfaceCount); ++i) {
    // The entity's light flag (0 or 1), not a mask over the scene's lights: only the first light
    // can stay set, as the guest has it.
    const uint32_t flag = r32(c, entity + SceneEntity::kViewScratch);
    CullAndQueueWorldSurface(c, first + SurfaceTableEntry::kSize * static_cast<uint32_t>(i), flag, true);
  }
}

std::vector<DispatchEntry> renderer_world_walk_entries() {
  return {kCollectSurfacesInBox,    kClipPolygonToFragment, kProjectPolygonOntoWorld, kQueueInlineModelSurfaces,
          kClipLightBitsToPatch,    kFindWorldLeaf,         kAddWorldToView,          kWalkWorldNode,
          kSelectModelLod,          kProjectRadiusOnScreen, kFindModelFogIndex,       kAddTriangleModelSurfaces,
          kComputeDetailFraction,   kCheckHardwareGamma,    kSetGammaRamp,            kRestoreGammaRamp,
          kInitOverlayObjectA,      kInitOverlayObjectC,    kInitOverlayObjectB,      kLoadShadedOverlayObject};
}

}  // namespace recomp::engine
