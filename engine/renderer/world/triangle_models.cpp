// Triangle-mesh model entities: frames checked, a detail level chosen, the model culled against
// the view, lit, fogged, and each surface queued with its shader and shadow copies.
#include "engine/renderer/display/display.h"
#include "engine/renderer/models/models.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/renderer/view/view.h"
#include "engine/renderer/world/walk.h"
#include "engine/renderer/world/walk_internal.h"
#include "engine/services.h"

namespace recomp::engine {

namespace {

using namespace walk;

constexpr uint32_t kTriangleModelLocals = 52;
constexpr uint32_t kShaderEntryIndex = 64;  // after the entry's name: its ShaderTable index
constexpr uint32_t kNoVolumeShadow = 0x4, kVolumeShadow = 0x800, kLightFromLightingOrigin = 0x80000;
constexpr uint32_t kProjectedShadow = 0x100000, kWrapFrames = 0x200000, kShadowRequest = 0x4000000;
constexpr uint32_t kShadowSortPattern = 0x40800000;  // sort value 4.0
constexpr int32_t kVolumeShadowMode = 2, kProjectedShadowMode = 3;

int32_t frame_word(const CpuContext& c, uint32_t at) { return static_cast<int16_t>(r16(c, at)); }

uint32_t frame_record(const CpuContext& c, uint32_t header, int32_t frame) {
  return header + r32(c, header + MeshFile::kOfsFrames) + MeshFrame::kSize * static_cast<uint32_t>(frame);
}

// Byte for byte up to the terminator, as strcmp.
bool same_name(const CpuContext& c, uint32_t a, uint32_t b) {
  for (uint32_t k = 0;; ++k) {
    const uint8_t x = r8(c, a + k);
    if (x != r8(c, b + k)) return false;
    if (x == 0) return true;
  }
}

uint32_t surface_shader(CpuContext& c, uint32_t entity, uint32_t surface) {
  const uint32_t custom = r32(c, entity + SceneEntity::kCustomShader);
  if (custom != 0) return call_c<uint32_t>(c, service::kShaderFromHandle, custom);
  const int32_t skin_handle = word(c, entity + SceneEntity::kSkin);
  if (skin_handle >= 1 && skin_handle < word(c, kSurfaceShaderListCount)) {
    const uint32_t skin = call_c<uint32_t, kGetSurfaceShaderList>(c, skin_handle);
    const int32_t entries = word(c, skin + SurfaceShaderList::kCount);
    for (int32_t j = 0; j < entries; ++j) {
      const uint32_t entry = r32(c, skin + SurfaceShaderList::kEntries + 4 * static_cast<uint32_t>(j));
      if (same_name(c, entry + SurfaceShaderEntry::kName, surface + MeshSurface::kName))
        return r32(c, entry + SurfaceShaderEntry::kShader);
    }
    return r32(c, kDefaultShader);
  }
  const int32_t shaders = word(c, surface + MeshSurface::kNumShaders);
  if (shaders < 1) return r32(c, kDefaultShader);
  int32_t index = word(c, entity + SceneEntity::kShaderVariant) % shaders;
  if (index < 0) {
    // A negative skin number would pick an entry before the array: the surface's first shader.
    note_mended("AddTriangleModelSurfaces", "negative skin number: the surface's first shader");
    index = 0;
  }
  const uint32_t entry =
      surface + r32(c, surface + MeshSurface::kOfsShaders) + MeshSurface::kShaderSize * static_cast<uint32_t>(index);
  return r32(c, kShaderTable + 4 * r32(c, entry + kShaderEntryIndex));
}

}  // namespace

int32_t FindModelFogIndex(CpuContext& c, uint32_t header, uint32_t entity) {
  if ((r32(c, kSceneFlags) & kSceneNoWorld) != 0 || r32(c, kPortalCameraPass) != 0) return 0;
  const uint32_t frame = frame_record(c, header, frame_word(c, entity + SceneEntity::kFrame0));
  float centre[3];
  for (uint32_t k = 0; k < 3; ++k)
    centre[k] = static_cast<float>(ldf(c, frame + MeshFrame::kLocalOrigin + 4 * k) +
                                   ldf(c, entity + SceneEntity::kOrigin + 4 * k));
  const double r = ldf(c, frame + MeshFrame::kRadius);
  const uint32_t world = r32(c, kWorldPointer);
  const int32_t fogs = word(c, world + WorldRecord::kFogCount);
  for (int32_t i = 1; i < fogs; ++i) {
    const uint32_t fog = r32(c, world + WorldRecord::kFogs) + FogVolume::kSize * static_cast<uint32_t>(i);
    bool missed = false;
    for (uint32_t k = 0; k < 3 && !missed; ++k)
      missed = centre[k] - r >= ldf(c, fog + FogVolume::kMaxs + 4 * k) ||
               centre[k] + r <= ldf(c, fog + FogVolume::kMins + 4 * k);
    if (!missed) return i;
  }
  return 0;
}

void AddTriangleModelSurfaces(CpuContext& c, uint32_t entity) {
  Local locals(c, kTriangleModelLocals);
  const uint32_t box = locals.address();         // mins, maxs
  const uint32_t light_origin = box + 24;        // 3 floats
  const uint32_t model = r32(c, kCurrentModel);
  const uint32_t flags = r32(c, entity + SceneEntity::kFlags);
  const bool hidden = (flags & kOnlyInPortals) != 0 && r32(c, kViewIsPortal) == 0;

  const int32_t frames = word(c, r32(c, model + RenderModel::kLodMeshes) + MeshFile::kNumFrames);
  int32_t frame = frame_word(c, entity + SceneEntity::kFrame0);
  int32_t old_frame = frame_word(c, entity + SceneEntity::kFrame1);
  if ((flags & kWrapFrames) != 0) {
    if (frames == 0) {
      // The remainder by no frames is a division fault; the frame check below takes them to 0.
      note_mended("AddTriangleModelSurfaces", "frame wrap on a model without frames skipped");
    } else {
      frame %= frames;
      old_frame %= frames;
      w16(c, entity + SceneEntity::kFrame0, static_cast<uint16_t>(frame));
      w16(c, entity + SceneEntity::kFrame1, static_cast<uint16_t>(old_frame));
    }
  }
  if (frame >= frames || old_frame >= frames || frame < 0 || old_frame < 0) {
    // A negative frame would read a record before the frame array: it takes the same road.
    if (frame < frames && old_frame < frames)
      note_mended("AddTriangleModelSurfaces", "negative frame number reset to 0");
    renderer_print(c, 1, kModelFrameRangeText, old_frame, frame, model);
    frame = old_frame = 0;
    w16(c, entity + SceneEntity::kFrame0, 0);
    w16(c, entity + SceneEntity::kFrame1, 0);
  }

  const int32_t level = call_c<int32_t, kSelectModelLod>(c, entity);
  const uint32_t header = r32(c, model + RenderModel::kLodMeshes + 4 * static_cast<uint32_t>(level));
  const uint32_t f1 = frame_record(c, header, frame);
  const uint32_t f0 = frame_record(c, header, old_frame);

  bool box_test = true;
  if (r32(c, entity + SceneEntity::kScaledAxes) == 0) {
    const auto sphere = [&](uint32_t f) {
      return test_local_sphere(c, f + MeshFrame::kLocalOrigin, as_float(c, f + MeshFrame::kRadius));
    };
    if (frame == old_frame) {
      const int32_t r = sphere(f1);
      if (r == kCullInside) {
        count(c, world_counter::kModelSphereIn);
        box_test = false;
      } else if (r == kCullClipped) {
        count(c, world_counter::kModelSphereClip);
      } else if (r == kCullOutside) {
        count(c, world_counter::kModelSphereOut);
        return;
      }
    } else {
      const int32_t r1 = sphere(f1);
      const int32_t r0 = f0 == f1 ? r1 : sphere(f0);
      if (r1 == r0) {
        if (r1 == kCullOutside) {
          count(c, world_counter::kModelSphereOut);
          return;
        }
        if (r1 == kCullInside) {
          count(c, world_counter::kModelSphereIn);
          box_test = false;
        } else {
          count(c, world_counter::kModelSphereClip);
        }
      }
    }
  }
  if (box_test) {
    for (uint32_t k = 0; k < 12; k += 4) {
      const uint32_t lo0 = f0 + MeshFrame::kMins + k, lo1 = f1 + MeshFrame::kMins + k;
      const uint32_t hi0 = f0 + MeshFrame::kMaxs + k, hi1 = f1 + MeshFrame::kMaxs + k;
      w32(c, box + k, r32(c, ldf(c, lo0) < ldf(c, lo1) ? lo0 : lo1));
      w32(c, box + 12 + k, r32(c, ldf(c, hi0) > ldf(c, hi1) ? hi0 : hi1));
    }
    const int32_t b = test_box(c, box);
    if (b == kCullInside) {
      count(c, world_counter::kModelBoxIn);
    } else if (b == kCullClipped) {
      count(c, world_counter::kModelBoxClip);
    } else {
      count(c, world_counter::kModelBoxOut);
      return;
    }
  }

  const int32_t shadow_mode = variable_integer(c, kShadowVariable);
  if (shadow_mode > 1) {
    const uint32_t from = (flags & kLightFromLightingOrigin) != 0 ? entity + SceneEntity::kLightingOrigin
                                                                  : entity + SceneEntity::kOrigin;
    for (uint32_t k = 0; k < 12; k += 4) w32(c, light_origin + k, r32(c, from + k));
    call_c(c, world_call::kSetUpEntityLighting, kSceneDefinition, entity, light_origin);
  }

  const int32_t fog = call_c<int32_t, kFindModelFogIndex>(c, header, entity);
  const int32_t surfaces = word(c, header + MeshFile::kNumSurfaces);
  uint32_t surface = header + r32(c, header + MeshFile::kOfsSurfaces);
  for (int32_t i = 0; i < surfaces; ++i) {
    const uint32_t shader = surface_shader(c, entity, surface);
    const bool casts = fog == 0 && (flags & kShadowRequest) != 0 &&
                       r32(c, shader + ShaderRecord::kSort) == kShadowSortPattern;
    if (!hidden && casts && shadow_mode == kVolumeShadowMode && (flags & kNoVolumeShadow) == 0 &&
        (flags & kVolumeShadow) != 0)
      call_c<void, kQueueDrawSurface>(c, surface, r32(c, kShadowVolumeShader), 0u, 0u);
    if (casts && shadow_mode == kProjectedShadowMode && (flags & kProjectedShadow) != 0)
      call_c<void, kQueueDrawSurface>(c, surface, r32(c, kStartupShaderA), 0u, 0u);
    if (!hidden) call_c<void, kQueueDrawSurface>(c, surface, shader, static_cast<uint32_t>(fog), 0u);
    surface += r32(c, surface + MeshSurface::kOfsEnd);
  }
}

}  // namespace recomp::engine
