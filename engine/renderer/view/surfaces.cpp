// The draw-surface lists and their sort, rendering a view with one level of portal views, the
// portal and mirror placements, the entity and sprite surfaces and the debug lines.
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/core/variables/console_variable.h"
#include "engine/data/supplied.h"
#include "engine/globals.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/view/view.h"
#include "engine/services.h"
#include "engine/utilities/maths/maths.h"
#include "modules/framework/math.h"
#include "runtime/src/cpu/guest.h"
#include "runtime/src/cpu/instructions.h"
#include "runtime/src/host/mod/guest_heap.h"

namespace recomp::engine {
namespace {

inline constexpr uint32_t kGlLines = 0x0001, kGlPolygon = 0x0009, kGlLineStipple = 0x0B24;
inline constexpr uint32_t kGlColorArray = 0x8076, kGlTextureCoordArray = 0x8078;

double sv(const CpuContext& c, uint32_t v, uint32_t i) { return ldf(c, v + 4 * i); }
double sdot(const CpuContext& c, uint32_t a, uint32_t b) {
  return (sv(c, a, 0) * sv(c, b, 0) + sv(c, a, 1) * sv(c, b, 1)) + sv(c, a, 2) * sv(c, b, 2);
}
int32_t variable_integer(const CpuContext& c, uint32_t cell) {
  const uint32_t v = r32(c, cell);
  return v == 0 ? 0 : static_cast<int32_t>(r32(c, v + ConsoleVariable::kInteger));
}
int32_t view_integer(CpuContext& c, ViewVariable v) { return variable_integer(c, view_variable_cell(c, v)); }

bool portal_view(const CpuContext& c) { return r32(c, kCurrentView + ViewRecord::kIsPortal) != 0; }
bool camera_pass(const CpuContext& c) { return r32(c, kPortalCameraPass) != 0; }

// The view flags every scene entity and sprite record obeys.
bool hidden_by_view_flags(const CpuContext& c, uint32_t flags) {
  const bool portal = portal_view(c);
  if (camera_pass(c) != ((flags & kOnlyInPortalCamera) != 0)) return true;
  if (portal && (flags & (kPortalViewsOnly | kPortalViewsToo)) == 0) return true;
  return !portal && (flags & kPortalViewsOnly) != 0;
}

void set_current_entity(CpuContext& c, uint32_t number) {
  w32(c, kCurrentEntityNumber, number);
  w32(c, kCurrentEntitySortBits, number << 12);
}

// The first world fog volume the sphere overlaps; 0 for none.
uint32_t fog_index(CpuContext& c, const double (&centre)[3], double radius) {
  if ((r32(c, kSceneDefinition + SceneDefinition::kFlags) & kSceneNoWorld) != 0 || camera_pass(c)) return 0;
  const uint32_t world = r32(c, kWorldPointer);
  if (world == 0) return 0;
  const auto count = static_cast<int32_t>(r32(c, world + WorldRecord::kFogCount));
  const uint32_t fogs = r32(c, world + WorldRecord::kFogs);
  for (int32_t j = 1; j < count; ++j) {
    const uint32_t fog = fogs + FogVolume::kSize * static_cast<uint32_t>(j);
    bool inside = true;
    for (uint32_t k = 0; k < 3 && inside; ++k)
      inside = centre[k] - radius < sv(c, fog + FogVolume::kMaxs, k) &&
               centre[k] + radius > sv(c, fog + FogVolume::kMins, k);
    if (inside) return static_cast<uint32_t>(j);
  }
  return 0;
}

void swap_entries(CpuContext& c, uint32_t a, uint32_t b) {
  const uint64_t x = r64(c, a);
  w64(c, a, r64(c, b));
  w64(c, b, x);
}

// The part of a view's range that lies inside its list.
int32_t clamp_to_list(uint32_t base, uint32_t entries, int32_t count) {
  if (count <= 0) return count;
  const uint64_t end = uint64_t{base} + uint64_t{kDrawSurfaceListEntries} * DrawSurface::kSize;
  const uint64_t last = uint64_t{entries} + uint64_t(count) * DrawSurface::kSize;
  if (entries >= base && last <= end) return count;
  note_mended("SortAndSubmitDrawSurfaces", "view range clamped to the list's end");
  if (entries < base || entries >= end) return 0;
  return static_cast<int32_t>((end - entries) / DrawSurface::kSize);
}


}  // namespace

void QueueDrawSurface(CpuContext& c, uint32_t surface, uint32_t shader, uint32_t fog, uint32_t flag) {
  const uint32_t count = r32(c, kSceneDefinition + SceneDefinition::kSurfaceCount);
  const uint32_t entry = r32(c, kSceneDefinition + SceneDefinition::kSurfaces) + DrawSurface::kSize * (count & 0xFFFF);
  const uint32_t key = r32(c, shader + ShaderFields::kSortedIndex) << 22 | fog << 3 | (flag & 3) |
                       r32(c, kCurrentEntitySortBits);
  w32(c, entry + DrawSurface::kKey, key);
  w32(c, entry + DrawSurface::kSurface, surface);
  w32(c, kSceneDefinition + SceneDefinition::kSurfaceCount, count + 1);
}

void DecodeSortKey(CpuContext& c, uint32_t key, uint32_t entity, uint32_t shader, uint32_t fog, uint32_t flag) {
  w32(c, fog, key >> 3 & 31);
  w32(c, shader, r32(c, kSortedShaders + 4 * (key >> 22)));
  w32(c, entity, key >> 12 & 1023);
  w32(c, flag, key & 3);
}

// Quicksort on explicit stacks, the smaller part first, with a selection step for eight or fewer
// entries. Entries are two words; the partition steps by width, the rest by 8 bytes.
void SortDrawSurfaces(CpuContext& c, uint32_t entries, int32_t count, uint32_t width) {
  if (count < 2 || width == 0) return;
  std::array<uint32_t, 30> low_stack{}, high_stack{};
  uint32_t depth = 0;
  uint32_t lo = entries, hi = entries + width * static_cast<uint32_t>(count - 1);
  const auto key = [&](uint32_t e) { return r32(c, e); };
  for (;;) {
    const uint32_t size = (hi - lo) / width + 1;
    bool next = false;
    if (size <= 8) {
      while (hi > lo) {
        uint32_t largest = lo;
        for (uint32_t p = lo + 8; p <= hi; p += 8)
          if (key(p) > key(largest)) largest = p;
        swap_entries(c, largest, hi);
        hi -= 8;
      }
    } else {
      swap_entries(c, lo + (size / 2) * width, lo);
      uint32_t loguy = lo, higuy = hi + width;
      for (;;) {
        do loguy += width;
        while (loguy <= hi && key(loguy) <= key(lo));
        do higuy -= width;
        while (higuy > lo && key(higuy) >= key(lo));
        if (higuy < loguy) break;
        swap_entries(c, loguy, higuy);
      }
      swap_entries(c, lo, higuy);
      if (static_cast<int32_t>(higuy - 1 - lo) >= static_cast<int32_t>(hi - loguy)) {
        if (lo + width < higuy && depth < low_stack.size()) {
          low_stack[depth] = lo;
          high_stack[depth++] = higuy - width;
        }
        if (loguy < hi) {
          lo = loguy;
          next = true;
        }
      } else {
        if (loguy < hi && depth < low_stack.size()) {
          low_stack[depth] = loguy;
          high_stack[depth++] = hi;
        }
        if (lo + width < higuy) {
          hi = higuy - width;
          next = true;
        }
      }
    }
    if (next) continue;
    if (depth == 0) return;
    --depth;
    lo = low_stack[depth];
    hi = high_stack[depth];
  }
}

void SortAndSubmitDrawSurfaces(CpuContext& c, uint32_t entries_a, int32_t count_a, uint32_t entries_b,
                               int32_t count_b) {
  constexpr auto kMost = static_cast<int32_t>(kDrawSurfaceListEntries);
  if (count_a > kMost) count_a = kMost;
  if (count_b > kMost) count_b = kMost;
  // Once a frame has queued more than a list holds, a view's first entry plus its count can lie
  // past the list: only what is inside is sorted and submitted.
  count_a = clamp_to_list(r32(c, kSceneDefinition + SceneDefinition::kSurfaces), entries_a, count_a);
  count_b = clamp_to_list(r32(c, kSceneDefinition + SceneDefinition::kSpriteSurfaces), entries_b, count_b);
  call_c<void, kSortDrawSurfaces>(c, entries_a, count_a, 8u);
  call_c<void, kSortDrawSurfaces>(c, entries_b, count_b, 8u);
  call_c(c, service::kDrawSkyView);

  if (!portal_view(c)) {
    Local decoded(c, 16);
    const uint32_t entity = decoded.address(), shader = entity + 4, fog = entity + 8, flag = entity + 12;
    for (int32_t i = 0; i < count_a; ++i) {
      const uint32_t entry = entries_a + DrawSurface::kSize * static_cast<uint32_t>(i);
      call_c<void, kDecodeSortKey>(c, r32(c, entry), entity, shader, fog, flag);
      const uint32_t s = r32(c, shader);
      const double sort = ldf(c, s + ShaderFields::kSort);
      if (sort > ldf(c, kFloatOne)) break;
      if (sort == ldf(c, kFloatZero))
        renderer_error(c, "SortAndSubmitDrawSurfaces", 1, supplied(c, Supplied::ViewPortalSortZero), s + ShaderFields::kName);
      if (call_c<int32_t, kRenderPortalView>(c, entry, r32(c, entity)) == 1) {
        if (view_integer(c, ViewVariable::PortalOnly) != 0) return;
        break;
      }
    }
  }
  call_c(c, service::kAddDrawSurfacesCommand, entries_a, count_a);
  call_c(c, service::kAddSecondDrawSurfacesCommand, entries_b, count_b);
}

void RenderSceneView(CpuContext& c, uint32_t view) {
  if (static_cast<int32_t>(r32(c, view + ViewRecord::kViewportWidth)) < 1 ||
      static_cast<int32_t>(r32(c, view + ViewRecord::kViewportHeight)) < 1)
    return;
  w32(c, kViewCounter, r32(c, kViewCounter) + 1);
  std::memmove(guest_span(c, kCurrentView, ViewRecord::kSize), guest_span(c, view, ViewRecord::kSize), ViewRecord::kSize);
  w32(c, kCurrentView + ViewRecord::kSceneNumber, r32(c, kSceneCounter));
  w32(c, kCurrentView + ViewRecord::kFrameNumber, r32(c, kRenderFrameCount));
  const uint32_t first_a = r32(c, kSceneDefinition + SceneDefinition::kSurfaceCount);
  const uint32_t first_b = r32(c, kSceneDefinition + SceneDefinition::kSpriteSurfaceCount);
  w32(c, kViewCounter, r32(c, kViewCounter) + 1);

  call_c<void, kSetupWorldOrientation>(c);
  call_c<void, kSetupFrustumAndFog>(c);
  call_c(c, service::kClearSkyBounds);
  call_c(c, service::kAddWorldToView);
  if ((r32(c, kSceneDefinition + SceneDefinition::kFlags) & kSceneNoWorld) == 0) call_c(c, service::kQueueVertexStrips);
  call_c(c, service::kQueueScenePolygons);
  call_c<void, kSetupProjectionMatrix>(c);
  call_c<void, kAddEntitySurfaces>(c);
  call_c<void, kAddSpriteSurfaces>(c);

  const uint32_t count_a = r32(c, kSceneDefinition + SceneDefinition::kSurfaceCount) - first_a;
  const uint32_t count_b = r32(c, kSceneDefinition + SceneDefinition::kSpriteSurfaceCount) - first_b;
  call_c<void, kSortAndSubmitDrawSurfaces>(
      c, r32(c, kSceneDefinition + SceneDefinition::kSurfaces) + DrawSurface::kSize * first_a, count_a,
      r32(c, kSceneDefinition + SceneDefinition::kSpriteSurfaces) + DrawSurface::kSize * first_b, count_b);
  call_c<void, kDrawDebugLines>(c);
  if (view_integer(c, ViewVariable::DebugSurface) != 0) {
    call_c(c, service::kSubmitCommandList);
    call_c(c, service::kBindImage, r32(c, kWhiteImage));
    call_c(c, service::kSetCullMode, 0u);
    call_renderer_import(c, renderer_import::kDrawCollisionDebugSurfaces, static_cast<uint32_t>(kDrawDebugPolygon.address));
  }
}

int32_t RenderPortalView(CpuContext& c, uint32_t entry, int32_t entity) {
  if (portal_view(c)) {
    renderer_print(c, 1, supplied(c, Supplied::ViewPortalNested));
    return 0;
  }
  if (view_integer(c, ViewVariable::NoPortals) != 0 || view_integer(c, ViewVariable::PlainSky) != 0) return 0;
  const uint32_t key = r32(c, entry + DrawSurface::kKey);
  const uint32_t shader = r32(c, kSortedShaders + 4 * (key >> 22));
  if (call_c<int32_t, kTestPortalSurfaceOffscreen>(c, r32(c, entry + DrawSurface::kSurface), shader, key >> 12 & 1023) != 0)
    return 0;

  Local views(c, 2 * ViewRecord::kSize + 2 * 48);
  const uint32_t outer = views.address(), inner = outer + ViewRecord::kSize;
  const uint32_t surface = inner + ViewRecord::kSize, camera = surface + 48;
  std::memcpy(guest_span(c, outer, ViewRecord::kSize), guest_span(c, kCurrentView, ViewRecord::kSize), ViewRecord::kSize);
  std::memcpy(guest_span(c, inner, ViewRecord::kSize), guest_span(c, kCurrentView, ViewRecord::kSize), ViewRecord::kSize);
  w32(c, inner + ViewRecord::kIsPortal, 1);
  if (call_c<int32_t, kBuildPortalOrientations>(c, entry, entity, surface, camera, inner + ViewRecord::kPvsOrigin,
                                                inner + ViewRecord::kIsMirror) == 0)
    return 0;
  w32(c, kScenePortalView, 1);

  const uint32_t eye = kCurrentView + ViewRecord::kView;
  call_c<void, kTransformPointToCamera>(c, eye + Orientation::kOrigin, surface, camera,
                                        inner + ViewRecord::kView + Orientation::kOrigin);
  const uint32_t plane = inner + ViewRecord::kPortalPlane;
  for (uint32_t k = 0; k < 3; ++k) stf(c, plane + 4 * k, sv(c, kZeroVector, k) - sv(c, camera + Orientation::kAxis, k));
  stf(c, plane + Plane::kDist, sdot(c, camera + Orientation::kOrigin, plane));
  for (uint32_t i = 0; i < 3; ++i)
    call_c<void, kTransformVectorToCamera>(c, eye + Orientation::kAxis + 12 * i, surface, camera,
                                           inner + ViewRecord::kView + Orientation::kAxis + 12 * i);
  call_c<void, kRenderSceneView>(c, inner);
  std::memcpy(guest_span(c, kCurrentView, ViewRecord::kSize), guest_span(c, outer, ViewRecord::kSize), ViewRecord::kSize);
  return 1;
}

void DrawDebugPolygon(CpuContext& c, uint32_t colour_bits, int32_t count, uint32_t points) {
  const auto polygon = [&] {
    call_gl(c, kGlBeginCell, kGlPolygon);
    for (int32_t i = 0; i < count; ++i) call_gl(c, kGlVertex3fvCell, points + 12 * static_cast<uint32_t>(i));
    call_gl(c, kGlEndCell);
  };
  call_c(c, service::kSetRenderState, 0x122u);
  call_gl(c, kGlColor3fCell, (colour_bits & 1) != 0 ? 1.0f : 0.0f, (colour_bits & 2) != 0 ? 1.0f : 0.0f,
          (colour_bits & 4) != 0 ? 1.0f : 0.0f);
  polygon();
  call_c(c, service::kSetRenderState, 0x322u);
  call_gl(c, kGlDepthRangeCell, 0.0, 0.0);
  call_gl(c, kGlColor3fCell, 1.0f, 1.0f, 1.0f);
  polygon();
  call_gl(c, kGlDepthRangeCell, 0.0, 1.0);
}

int32_t TestPortalSurfaceOffscreen(CpuContext& c, uint32_t surface, uint32_t shader, int32_t entity) {
  if (r32(c, surface) != surface_kind::kFace) {
    renderer_print(c, 3, supplied(c, Supplied::ViewPortalNotFace));
    return 0;
  }
  Local locals(c, Orientation::kSize + 32 + 12);
  const uint32_t placement = locals.address(), eye = placement + Orientation::kSize, clip = eye + 16;
  const uint32_t v = clip + 16;
  if (static_cast<uint32_t>(entity) == kWorldEntityNumber) {
    std::memcpy(guest_span(c, placement, Orientation::kSize),
                guest_span(c, kCurrentView + ViewRecord::kWorld, Orientation::kSize), Orientation::kSize);
  } else {
    const uint32_t record = r32(c, kSceneDefinition + SceneDefinition::kEntities) +
                            SceneEntity::kSize * static_cast<uint32_t>(entity);
    call_c<void, kOrientationForEntity>(c, record, kCurrentView, placement);
  }
  const auto points = static_cast<int32_t>(r32(c, surface + FaceSurface::kPointCount));
  if (points <= 0) return 1;
  uint32_t mask = 0xFFFFFFFF;
  for (int32_t i = 0; i < points; ++i) {
    const uint32_t point = surface + FaceSurface::kPoints + FacePoint::kSize * static_cast<uint32_t>(i);
    call_c<void, kTransformPointToClip>(c, point, placement + Orientation::kModelMatrix,
                                        kCurrentView + ViewRecord::kProjection, eye, clip);
    const double w = sv(c, clip, 3);
    uint32_t bits = 0;
    for (uint32_t k = 0; k < 3; ++k) {
      const double x = sv(c, clip, k);
      if (!(x < w))
        bits |= 1u << (2 * k);
      else if (!(x > -w))
        bits |= 1u << (2 * k + 1);
    }
    mask &= bits;
  }
  if (mask != 0) return 1;

  const double range = ldf(c, shader + ShaderFields::kPortalRange);
  const bool has_range = range > 0;
  const auto indexes = static_cast<int32_t>(r32(c, surface + FaceSurface::kIndexCount));
  const uint32_t index_base = surface + r32(c, surface + FaceSurface::kIndexOffset);
  int32_t triangles = indexes / 3;
  float shortest = 100000.0f;
  for (int32_t i = 0; i < indexes; i += 3) {
    const uint32_t point = surface + FaceSurface::kPoints +
                           FacePoint::kSize * r32(c, index_base + 4 * static_cast<uint32_t>(i));
    for (uint32_t k = 0; k < 3; ++k) stf(c, v + 4 * k, sv(c, point, k) - sv(c, placement + Orientation::kViewOrigin, k));
    if (has_range) {
      const double length = call_c<double, fw::kVec3Magnitude<EngineFw>>(c, v);
      if (length < shortest) shortest = static_cast<float>(length);
    }
    if (!(sdot(c, v, surface + FaceSurface::kPlane) < 0)) --triangles;
  }
  if (triangles == 0) return 1;
  if (!has_range) return 0;
  return shortest > range ? 1 : 0;
}

int32_t BuildPortalOrientations(CpuContext& c, uint32_t entry, int32_t entity, uint32_t surface, uint32_t camera,
                                uint32_t pvs_origin, uint32_t is_mirror) {
  Local locals(c, Plane::kSize + 16 + 36);
  const uint32_t plane = locals.address(), world = plane + Plane::kSize, rotated = world + 16;
  call_c<void, kGetSurfacePlane>(c, r32(c, entry + DrawSurface::kSurface), plane);
  const uint32_t axis0 = surface + Orientation::kAxis, axis1 = axis0 + 12, axis2 = axis0 + 24;
  for (uint32_t k = 0; k < 3; ++k) w32(c, axis0 + 4 * k, r32(c, plane + 4 * k));
  call_c<void, fw::kVec3Perpendicular<EngineFw>>(c, axis1, axis0);
  call_c<void, fw::kVec3Cross<EngineFw>>(c, axis0, axis1, axis2);

  const uint32_t entities = r32(c, kSceneDefinition + SceneDefinition::kEntities);
  if (static_cast<uint32_t>(entity) == kWorldEntityNumber) {
    std::memcpy(guest_span(c, world, 16), guest_span(c, plane, 16), 16);
  } else {
    const uint32_t record = entities + SceneEntity::kSize * static_cast<uint32_t>(entity);
    set_current_entity(c, static_cast<uint32_t>(entity));
    w32(c, kCurrentSceneEntity, record);
    const uint32_t o = kCurrentOrientation;
    call_c<void, kOrientationForEntity>(c, record, kCurrentView, o);
    const auto rotate = [&](uint32_t v, uint32_t out) {
      for (uint32_t j = 0; j < 3; ++j)
        stf(c, out + 4 * j,
            (sv(c, v, 0) * sv(c, o + Orientation::kAxis, j) + sv(c, v, 1) * sv(c, o + Orientation::kAxis + 12, j)) +
                sv(c, v, 2) * sv(c, o + Orientation::kAxis + 24, j));
    };
    rotate(plane, world);
    const double d = ldf(c, plane + Plane::kDist);
    stf(c, world + Plane::kDist, d + sdot(c, world, o + Orientation::kOrigin));
    stf(c, plane + Plane::kDist, d + sdot(c, plane, o + Orientation::kOrigin));
    for (uint32_t k = 0; k < 3; ++k) w32(c, axis0 + 4 * k, r32(c, world + 4 * k));
    rotate(axis1, rotated);
    rotate(axis2, rotated + 12);
    std::memcpy(guest_span(c, axis1, 24), guest_span(c, rotated, 24), 24);
  }

  const double lower = ldf(c, supplied(c, Supplied::ViewPortalBandLower));
  const double upper = ldf(c, supplied(c, Supplied::ViewPortalBandUpper));
  const auto count = static_cast<int32_t>(r32(c, kSceneDefinition + SceneDefinition::kEntityCount));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t e = entities + SceneEntity::kSize * static_cast<uint32_t>(i);
    if (r32(c, e + SceneEntity::kType) != kEntityPortal) continue;
    const uint32_t origin = e + SceneEntity::kOrigin, point = e + SceneEntity::kCameraPoint;
    const double d = sdot(c, origin, plane) - ldf(c, plane + Plane::kDist);
    if (!(lower <= d && d <= upper)) continue;

    for (uint32_t k = 0; k < 3; ++k) w32(c, pvs_origin + 4 * k, r32(c, point + 4 * k));
    const double world_dist = ldf(c, world + Plane::kDist);
    if (sv(c, point, 0) == sv(c, origin, 0) && sv(c, point, 1) == sv(c, origin, 1) && sv(c, point, 2) == sv(c, origin, 2)) {
      for (uint32_t k = 0; k < 3; ++k) {
        stf(c, surface + 4 * k, sv(c, world, k) * world_dist);
        w32(c, camera + 4 * k, r32(c, surface + 4 * k));
        stf(c, camera + Orientation::kAxis + 4 * k, sv(c, kZeroVector, k) - sv(c, axis0, k));
      }
      std::memcpy(guest_span(c, camera + Orientation::kAxis + 12, 24), guest_span(c, axis1, 24), 24);
      w32(c, is_mirror, 1);
      return 1;
    }
    const double e_dist = sdot(c, origin, world) - world_dist;
    for (uint32_t k = 0; k < 3; ++k) {
      stf(c, surface + 4 * k, sv(c, origin, k) - e_dist * sv(c, axis0, k));
      w32(c, camera + 4 * k, r32(c, point + 4 * k));
    }
    call_c<void, kMat3Copy>(c, e + SceneEntity::kAxis, camera + Orientation::kAxis);
    for (uint32_t k = 0; k < 6; ++k)
      stf(c, camera + Orientation::kAxis + 4 * k, sv(c, kZeroVector, k % 3) - sv(c, camera + Orientation::kAxis, k));
    w32(c, is_mirror, 0);
    return 1;
  }
  return 0;
}

void AddEntitySurfaces(CpuContext& c) {
  if (view_integer(c, ViewVariable::DrawEntities) == 0) return;
  const uint32_t marker = supplied(c, Supplied::ViewEntitySurfaceMarker);
  for (int32_t i = 0; i < static_cast<int32_t>(r32(c, kSceneDefinition + SceneDefinition::kEntityCount)); ++i) {
    const uint32_t e = r32(c, kSceneDefinition + SceneDefinition::kEntities) + SceneEntity::kSize * static_cast<uint32_t>(i);
    set_current_entity(c, static_cast<uint32_t>(i));
    w32(c, kCurrentSceneEntity, e);
    w32(c, e + SceneEntity::kViewScratch, 0);
    const uint32_t flags = r32(c, e + SceneEntity::kFlags);
    if ((flags & kNotInPortals) != 0 && portal_view(c)) continue;
    if (hidden_by_view_flags(c, flags)) continue;
    const uint32_t type = r32(c, e + SceneEntity::kType);
    if (type >= 8) renderer_error(c, "AddEntitySurfaces", 1, kEntityTypeErrorText, type);
    const bool axis_hidden = (flags & kOnlyInPortals) != 0 && !portal_view(c);
    // The engine's type table: 0 a model, 1 the error, 2-6 shapes of their own, 7 a portal's camera.
    switch (type) {
      case kEntityModel: {
        call_c<void, kOrientationForEntity>(c, e, kCurrentView, kCurrentOrientation);
        const uint32_t model = call_c<uint32_t>(c, service::kGetIndexedRecord112, r32(c, e + SceneEntity::kModel));
        w32(c, kCurrentModel, model);
        const uint32_t model_type = r32(c, model + RenderModelFields::kType);
        if (model_type >= 7) renderer_error(c, "AddEntitySurfaces", 1, kModelTypeErrorText, model_type);
        switch (model_type) {
          case 1:
            call_c(c, service::kQueueInlineModelSurfaces, e);
            break;
          case 2:
            call_c(c, service::kAddTriangleModelSurfaces, e);
            break;
          case 3:
            call_c(c, service::kAddType3ModelSurfaces, e);
            break;
          case 5:
            call_c(c, service::kAddDefinitionModelSurfaces, e);
            break;
          default:  // drawn as its axes
            if (!axis_hidden) call_c<void, kQueueDrawSurface>(c, marker, r32(c, kDefaultShader), 0u, 0u);
            break;
        }
        break;
      }
      case 1:
        renderer_error(c, "AddEntitySurfaces", 1, supplied(c, Supplied::ViewEntityErrorType), type);
      case kEntityPortal:
        break;
      default: {
        if (axis_hidden) break;
        const uint32_t shader = call_c<uint32_t>(c, service::kShaderFromHandle, r32(c, e + SceneEntity::kCustomShader));
        const double centre[3] = {sv(c, e + SceneEntity::kOrigin, 0), sv(c, e + SceneEntity::kOrigin, 1),
                                  sv(c, e + SceneEntity::kOrigin, 2)};
        const uint32_t fog = fog_index(c, centre, ldf(c, e + SceneEntity::kRadius));
        call_c<void, kQueueDrawSurface>(c, marker, shader, fog, 0u);
        break;
      }
    }
  }
}

void AddSpriteSurfaces(CpuContext& c) {
  if (view_integer(c, ViewVariable::DrawSprites) == 0) return;
  const double limit = ldf(c, supplied(c, Supplied::ViewSpriteDistanceLimit));
  for (int32_t i = 0; i < static_cast<int32_t>(r32(c, kSceneDefinition + SceneDefinition::kSpriteCount)); ++i) {
    w32(c, supplied(c, Supplied::ViewSpriteIndex), static_cast<uint32_t>(i));
    const uint32_t s = r32(c, kSceneDefinition + SceneDefinition::kSprites) + SpriteRecord::kSize * static_cast<uint32_t>(i);
    const uint32_t flags = r32(c, s + SpriteRecord::kFlags);
    if ((flags & kOnlyInPortals) != 0 && !portal_view(c)) continue;
    if (hidden_by_view_flags(c, flags)) continue;
    set_current_entity(c, kWorldEntityNumber);
    const uint32_t model = call_c<uint32_t>(c, service::kGetIndexedRecord112, r32(c, s + SpriteRecord::kModel));
    w32(c, kCurrentModel, model);
    const uint32_t definition = r32(c, model + RenderModelFields::kSpriteDefinition);
    if (definition == 0) continue;
    const double radius = static_cast<float>(
        ldf(c, definition + SpriteDefinition::kSize) *
        static_cast<float>(ldf(c, s + SpriteRecord::kScale) * ldf(c, definition + SpriteDefinition::kScale)));
    const uint32_t origin = s + SpriteRecord::kOrigin;
    const double centre[3] = {sv(c, origin, 0), sv(c, origin, 1), sv(c, origin, 2)};
    w32(c, s + SpriteRecord::kFogIndex, fog_index(c, centre, radius));
    const uint32_t shader_index = r32(c, r32(c, definition + SpriteDefinition::kShader) + ShaderFields::kSortedIndex);
    w32(c, s + SpriteRecord::kShaderIndex, shader_index);
    double d2 = 0;
    for (uint32_t k = 0; k < 3; ++k) {
      const double d = sv(c, origin, k) - sv(c, kSceneDefinition + SceneDefinition::kOrigin, k);
      d2 += d * d;
    }
    const auto value = static_cast<uint32_t>(x87_truncate_to_int64(c, limit - (d2 < limit ? d2 : limit)));
    const uint32_t count = r32(c, kSceneDefinition + SceneDefinition::kSpriteSurfaceCount);
    const uint32_t entry =
        r32(c, kSceneDefinition + SceneDefinition::kSpriteSurfaces) + DrawSurface::kSize * (count & 0xFFFF);
    w32(c, entry + DrawSurface::kKey, shader_index << 22 | value);
    w32(c, entry + DrawSurface::kSurface, s);
    w32(c, kSceneDefinition + SceneDefinition::kSpriteSurfaceCount, count + 1);
  }
}

void AddDebugPrimitive(CpuContext& c, uint32_t start, uint32_t end, float red, float green, float blue, float alpha) {
  const uint32_t array_word = r32(c, kRendererImportCopy + 4 * renderer_import::kDebugLineArray);
  const uint32_t count_word = r32(c, kRendererImportCopy + 4 * renderer_import::kDebugLineCount);
  if (array_word == 0 || count_word == 0) return;
  const auto count = static_cast<int32_t>(r32(c, count_word));
  if (count >= variable_integer(c, kDebugLineLimitVariable)) {
    renderer_print(c, 0, supplied(c, Supplied::ViewDebugLinesFull));
    return;
  }
  // The array is the game module's heap block, sized by its own limit: the renderer's limit,
  // which the user can raise, must not carry the append past it. No array, nothing to append to.
  const uint32_t array = r32(c, array_word);
  if (array == 0) return;
  if (static_cast<uint32_t>(count) >= guest_heap_block_size(c, array) / DebugLine::kSize) {
    note_mended("AddDebugPrimitive", "line refused past the array's block");
    renderer_print(c, 0, supplied(c, Supplied::ViewDebugLinesFull));
    return;
  }
  const uint32_t line = array + DebugLine::kSize * static_cast<uint32_t>(count);
  w32(c, count_word, static_cast<uint32_t>(count + 1));
  for (uint32_t k = 0; k < 3; ++k) {
    w32(c, line + DebugLine::kStart + 4 * k, r32(c, start + 4 * k));
    w32(c, line + DebugLine::kEnd + 4 * k, r32(c, end + 4 * k));
  }
  const float colour[4] = {red, green, blue, alpha};
  for (uint32_t k = 0; k < 4; ++k) w32(c, line + DebugLine::kColor + 4 * k, std::bit_cast<uint32_t>(colour[k]));
  stf(c, line + DebugLine::kWidth, 1.0);
  w16(c, line + DebugLine::kFactor, 1);
  w16(c, line + DebugLine::kPattern, 0xFFFF);
}

void DrawDebugLines(CpuContext& c) {
  const uint32_t array_word = r32(c, kRendererImportCopy + 4 * renderer_import::kDebugLineArray);
  const uint32_t count_word = r32(c, kRendererImportCopy + 4 * renderer_import::kDebugLineCount);
  if (array_word == 0 || count_word == 0) return;
  const auto count = static_cast<int32_t>(r32(c, count_word));
  if (count == 0 || (r32(c, kSceneDefinition + SceneDefinition::kFlags) & kSceneNoWorld) != 0 || camera_pass(c)) return;
  call_c(c, service::kSubmitCommandList);
  call_c(c, service::kBindImage, r32(c, kWhiteImage));
  if (view_integer(c, ViewVariable::DebugLinesInFront) != 0) {
    call_c(c, service::kSetRenderState, 0x300u);
    call_gl(c, kGlDepthRangeCell, 0.0, 0.0);
  } else {
    call_c(c, service::kSetRenderState, 0x200u);
  }
  call_gl(c, kGlDisableClientStateCell, kGlColorArray);
  call_gl(c, kGlDisableClientStateCell, kGlTextureCoordArray);
  float width = 1.0f;
  uint32_t factor = 4, pattern = 0xFFFF;
  const bool styled = view_integer(c, ViewVariable::DebugLineStyle) != 0;
  if (styled) {
    call_gl(c, kGlEnableCell, kGlLineStipple);
    call_gl(c, kGlLineStippleCell, factor, pattern);
    call_gl(c, kGlLineWidthCell, width);
  }
  call_gl(c, kGlBeginCell, kGlLines);
  const uint32_t array = r32(c, array_word);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t line = array + DebugLine::kSize * static_cast<uint32_t>(i);
    const float w = std::bit_cast<float>(r32(c, line + DebugLine::kWidth));
    const uint32_t f = r16(c, line + DebugLine::kFactor), p = r16(c, line + DebugLine::kPattern);
    if (view_integer(c, ViewVariable::DebugLineStyle) != 0 && (w != width || f != factor || p != pattern)) {
      call_gl(c, kGlEndCell);
      call_gl(c, kGlLineStippleCell, f, p);
      call_gl(c, kGlLineWidthCell, w);
      call_gl(c, kGlBeginCell, kGlLines);
      width = w;
      factor = f;
      pattern = p;
    }
    call_gl(c, kGlColor4fCell, std::bit_cast<float>(r32(c, line + DebugLine::kColor)),
            std::bit_cast<float>(r32(c, line + DebugLine::kColor + 4)),
            std::bit_cast<float>(r32(c, line + DebugLine::kColor + 8)),
            std::bit_cast<float>(r32(c, line + DebugLine::kColor + 12)));
    call_gl(c, kGlVertex3fvCell, line + DebugLine::kStart);
    call_gl(c, kGlVertex3fvCell, line + DebugLine::kEnd);
  }
  call_gl(c, kGlEndCell);
  if (view_integer(c, ViewVariable::DebugLineStyle) != 0) {
    call_gl(c, kGlDisableCell, kGlLineStipple);
    call_gl(c, kGlLineStippleCell, 1u, 0xFFFFu);
    call_gl(c, kGlLineWidthCell, 1.0f);
  }
  call_gl(c, kGlDepthRangeCell, 0.0, 1.0);
}

std::vector<DispatchEntry> renderer_view_entries() {
  return {kAddDebugPrimitive,          kTestSurfaceAgainstView, kTestBoundsAgainstView,    kTestSphereAgainstView,
          kOrientationForEntity,       kSetupWorldOrientation,  kSetupViewFog,             kTestPortalSurfaceOffscreen,
          kRenderPortalView,           kQueueDrawSurface,       kDecodeSortKey,            kSortAndSubmitDrawSurfaces,
          kAddEntitySurfaces,          kDrawDebugPolygon,       kRenderSceneView};
}

}  // namespace recomp::engine
