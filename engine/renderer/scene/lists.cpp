// The scene lists the client fills between the frame entries: entities, model surfaces,
// polygons and dynamic lights, in the current frame record.
#include "engine/framework/profile.h"
#include "engine/renderer/scene/internal.h"
#include "engine/renderer/view/records.h"
#include "engine/services.h"
#include "modules/framework/math.h"

namespace recomp::engine {

namespace {

using namespace scene;

constexpr uint32_t kBadEntityTypeFormat = 0x4fa1d8;
constexpr uint32_t kPolygonsFullText = 0x4fa1c4;
constexpr int32_t kNoDynamicLightsHardware[] = {2, 4};

// The world fog volume a polygon lies in: the first (from 1) whose box overlaps the polygon's.
uint32_t polygon_fog(CpuContext& c, uint32_t vertexes, int32_t count) {
  const uint32_t world = r32(c, kWorldPointer);
  if (world == 0) return 0;
  const int32_t fogs = word(c, world + WorldRecord::kFogCount);
  if (fogs == 1 || r32(c, kPortalCameraPass) != 0) return 0;

  Local box(c, 24);
  const uint32_t mins = box.address(), maxs = mins + 12;
  copy(c, mins, vertexes + PolygonVertex::kPosition, 12);
  copy(c, maxs, vertexes + PolygonVertex::kPosition, 12);
  for (int32_t i = 1; i < count; ++i)
    call_c<void, fw::kExtendBoundsByPoint<EngineFw>>(c, vertexes + PolygonVertex::kSize * static_cast<uint32_t>(i), mins,
                                                     maxs);
  const uint32_t records = r32(c, world + WorldRecord::kFogs);
  for (int32_t f = 1; f < fogs; ++f) {
    const uint32_t fog = records + FogVolume::kSize * static_cast<uint32_t>(f);
    bool overlaps = true;
    for (uint32_t k = 0; k < 3 && overlaps; ++k) {
      overlaps = ldf(c, maxs + 4 * k) >= ldf(c, fog + FogVolume::kMins + 4 * k) &&
                 ldf(c, mins + 4 * k) <= ldf(c, fog + FogVolume::kMaxs + 4 * k);
    }
    if (overlaps) return static_cast<uint32_t>(f);
  }
  return 0;
}

}  // namespace

void StartSceneList(CpuContext& c) {
  w32(c, kFirstLight, r32(c, kSceneLightCount));
  w32(c, kFirstEntity, r32(c, kSceneEntityCount));
  w32(c, kFirstModelSurface, r32(c, kSceneModelSurfaceCount));
  w32(c, kFirstPolygon, r32(c, kScenePolygonCount));
}

void AddScenePolygon(CpuContext& c, int32_t shader, int32_t count, uint32_t vertexes, uint32_t flags) {
  if (!registered(c)) return;
  if (count < 0) {
    // The original copies count x 24 bytes as an unsigned size: a negative count would run over
    // the whole record. Such a polygon is not added.
    note_mended("AddScenePolygon", "negative vertex count refused");
    return;
  }
  const int32_t used = word(c, kScenePolygonVertexCount), polygons = word(c, kScenePolygonCount);
  if (int64_t{used} + count > PolygonVertex::kTableSize || polygons > static_cast<int32_t>(ScenePolygon::kTableSize) - 1) {
    renderer_print(c, 3, kPolygonsFullText);
    return;
  }
  const uint32_t frame = current_frame(c);
  const uint32_t polygon = frame + RenderFrameRecord::kPolygons + ScenePolygon::kSize * static_cast<uint32_t>(polygons);
  const uint32_t first =
      frame + RenderFrameRecord::kPolygonVertexes + PolygonVertex::kSize * static_cast<uint32_t>(used);
  w32(c, polygon + ScenePolygon::kSurfaceType, kPolygonSurfaceType);
  w32(c, polygon + ScenePolygon::kShader, static_cast<uint32_t>(shader));
  w32(c, polygon + ScenePolygon::kVertexCount, static_cast<uint32_t>(count));
  w32(c, polygon + ScenePolygon::kVertexes, first);
  w32(c, polygon + ScenePolygon::kFlags, flags);
  if (count > 0) copy(c, first, vertexes, PolygonVertex::kSize * static_cast<uint32_t>(count));
  w32(c, kScenePolygonVertexCount, static_cast<uint32_t>(used + count));
  w32(c, kScenePolygonCount, static_cast<uint32_t>(polygons + 1));
  w32(c, polygon + ScenePolygon::kFog, count > 0 ? polygon_fog(c, first, count) : 0u);
}

uint32_t FindSceneEntity(CpuContext& c, int32_t number) {
  if (!registered(c)) return 0;
  const uint32_t entities = current_frame(c) + RenderFrameRecord::kEntities;
  const int32_t count = word(c, kSceneEntityCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t entity = entities + SceneEntity::kSize * static_cast<uint32_t>(i);
    if (word(c, entity + SceneEntity::kNumber) == number) return entity;
  }
  return 0;
}

void AddSceneEntity(CpuContext& c, uint32_t description) {
  if (!registered(c)) return;
  const int32_t count = word(c, kSceneEntityCount);
  if (count > static_cast<int32_t>(kMostSceneEntities) - 1) return;
  const int32_t type = word(c, description + SceneEntity::kType);
  if (type < 0 || type > static_cast<int32_t>(kEntityPortal))
    renderer_error(c, "AddSceneEntity", 1, kBadEntityTypeFormat, type);
  const uint32_t entity =
      current_frame(c) + RenderFrameRecord::kEntities + SceneEntity::kSize * static_cast<uint32_t>(count);
  copy(c, entity, description, SceneEntity::kDescriptionSize);
  w32(c, entity + SceneEntity::kLightingReady, 0);
  w32(c, kSceneEntityCount, static_cast<uint32_t>(count + 1));
}

void AddSceneModelSurface(CpuContext& c, uint32_t description) {
  if (!registered(c)) return;
  const int32_t count = word(c, kSceneModelSurfaceCount);
  if (count >= static_cast<int32_t>(kMostModelSurfaces)) return;
  const uint32_t s =
      current_frame(c) + RenderFrameRecord::kModelSurfaces + SpriteRecord::kSize * static_cast<uint32_t>(count);
  w32(c, s + SpriteRecord::kSurfaceType, kSpriteSurfaceType);
  w32(c, s + SpriteRecord::kModel, r32(c, description + SceneEntity::kModel));
  copy(c, s + SpriteRecord::kOrigin, description + SceneEntity::kOrigin, 12);
  w32(c, s + SpriteRecord::kScale, r32(c, description + SceneEntity::kScale));
  copy(c, s + SpriteRecord::kAxis, description + SceneEntity::kAxis, 36);
  copy(c, s + SpriteRecord::kColor, description + SceneEntity::kColor, 4);
  w8(c, s + SpriteRecord::kByte, r8(c, description + SceneEntity::kSpriteByte));
  w32(c, s + SpriteRecord::kFlags, r32(c, description + SceneEntity::kFlags));
  w32(c, s + SpriteRecord::kWord, r32(c, description + SceneEntity::kSpriteWord));
  w32(c, kSceneModelSurfaceCount, static_cast<uint32_t>(count + 1));
}

void AddSceneLight(CpuContext& c, uint32_t origin, float intensity, float red, float green, float blue, uint32_t w) {
  if (!registered(c)) return;
  const int32_t count = word(c, kSceneLightCount);
  if (count >= static_cast<int32_t>(SceneLight::kTableSize)) return;
  // Not greater (a NaN included) means no light.
  if (!(static_cast<double>(intensity) > ldf(c, kFloatZero))) return;
  const int32_t hardware = word(c, kHardwareType);
  for (int32_t h : kNoDynamicLightsHardware)
    if (hardware == h) return;
  const uint32_t light = current_frame(c) + RenderFrameRecord::kLights + SceneLight::kSize * static_cast<uint32_t>(count);
  copy(c, light + SceneLight::kOrigin, origin, 12);
  stf(c, light + SceneLight::kColor, red);
  stf(c, light + SceneLight::kColor + 4, green);
  stf(c, light + SceneLight::kColor + 8, blue);
  stf(c, light + SceneLight::kIntensity, intensity);
  w32(c, light + SceneLight::kWord, w);
  w32(c, kSceneLightCount, static_cast<uint32_t>(count + 1));
}

}  // namespace recomp::engine
