// Drawing a scene from the caller's view: the scene definition and view record built from it,
// the scene's share of the lists handed to the view code, and the scene's polygons queued.
#include "engine/renderer/gl/gl.h"
#include "engine/renderer/scene/internal.h"
#include "engine/renderer/view/view.h"
#include "engine/services.h"

namespace recomp::engine {

namespace {

using namespace scene;

constexpr uint32_t kSceneLogText = 0x4fa220;
constexpr uint32_t kNoWorldText = 0x4fa200;
constexpr uint32_t kMillisecondsToSecondsDouble = kFreezeSecondsPerMillisecond;  // double
constexpr uint32_t kBackEnd2DView = kBackEndStateRecord + BackEndState::kProjection2D;
constexpr uint32_t kAreaMaskWords = 8;
constexpr uint32_t kSceneWordCount = 14;
constexpr uint32_t kFogWordCount = 5;
constexpr int32_t kNoLightsHardware = 4;

uint32_t scene_field(uint32_t offset) { return kSceneDefinition + offset; }

}  // namespace

void QueueScenePolygons(CpuContext& c) {
  w32(c, kCurrentEntityNumber, kWorldEntityNumber);
  w32(c, kCurrentEntitySortBits, kWorldEntityNumber << 12);
  const int32_t count = word(c, scene_field(SceneDefinition::kPolygonCount));
  const uint32_t polygons = r32(c, scene_field(SceneDefinition::kPolygons));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t polygon = polygons + ScenePolygon::kSize * static_cast<uint32_t>(i);
    const uint32_t flags = r32(c, polygon + ScenePolygon::kFlags);
    const bool portal = r32(c, kCurrentView + ViewRecord::kIsPortal) != 0;
    const bool sky = r32(c, kPortalCameraPass) != 0;
    if ((flags & kOnlyInPortals) != 0 && !portal) continue;
    if (sky != ((flags & kOnlyInPortalCamera) != 0)) continue;
    if (portal && (flags & (kPortalViewsOnly | kPortalViewsToo)) == 0) continue;
    if (!portal && (flags & kPortalViewsOnly) != 0) continue;
    const uint32_t shader = call_c<uint32_t>(c, service::kShaderFromHandle, r32(c, polygon + ScenePolygon::kShader));
    call_c<void, kQueueDrawSurface>(c, polygon, shader, r32(c, polygon + ScenePolygon::kFog), 0u);
  }
}

void DrawSceneFromView(CpuContext& c, uint32_t view) {
  if (!registered(c)) return;
  call_c<void, kWriteGLLog>(c, kSceneLogText);
  if (variable_integer(c, kNoSceneDrawingVariable) != 0) return;
  const int32_t start = call_renderer_import<int32_t>(c, renderer_import::kGetMilliseconds);

  const uint32_t flags = r32(c, view + ViewDefinition::kFlags);
  if (r32(c, kWorldPointer) == 0 && (flags & kSceneNoWorld) == 0)
    renderer_error(c, "DrawSceneFromView", 1, kNoWorldText);

  copy(c, scene_field(SceneDefinition::kText), view + ViewDefinition::kText, 256);
  w32(c, kWorldDrawCounter, 0);
  w32(c, kBackEnd2DView, 0);

  // x, y, width, height, the fields of view, origin, axis, time and flags lie alike in both.
  copy(c, kSceneDefinition, view, ViewDefinition::kAreaMask);
  w32(c, scene_field(SceneDefinition::kAreaMaskChanged), 0);
  if ((flags & kSceneNoWorld) == 0) {
    uint32_t changed = 0;
    for (uint32_t k = 0; k < kAreaMaskWords; ++k) {
      const uint32_t at = scene_field(SceneDefinition::kAreaMask) + 4 * k;
      const uint32_t v = r32(c, view + ViewDefinition::kAreaMask + 4 * k);
      if (r32(c, at) != v) changed = 1;
      w32(c, at, v);
    }
    w32(c, scene_field(SceneDefinition::kAreaMaskChanged), changed);
  }
  copy(c, scene_field(SceneDefinition::kSkyViewEnabled), view + ViewDefinition::kSceneWords, 4 * kSceneWordCount);

  const uint32_t frame = current_frame(c);
  w32(c, scene_field(SceneDefinition::kSurfaceCount), r32(c, kFirstDrawSurface));
  w32(c, scene_field(SceneDefinition::kSurfaces), frame + RenderFrameRecord::kDrawSurfaces);
  w32(c, scene_field(SceneDefinition::kSpriteSurfaceCount), r32(c, kFirstSecondDrawSurface));
  w32(c, scene_field(SceneDefinition::kSpriteSurfaces), frame + RenderFrameRecord::kSecondDrawSurfaces);
  auto share = [&](uint32_t count_field, uint32_t list_field, uint32_t first, uint32_t count, uint32_t base,
                   uint32_t size) {
    const uint32_t f = r32(c, first);
    w32(c, scene_field(count_field), r32(c, count) - f);
    w32(c, scene_field(list_field), frame + base + size * f);
  };
  share(SceneDefinition::kEntityCount, SceneDefinition::kEntities, kFirstEntity, kSceneEntityCount,
        RenderFrameRecord::kEntities, SceneEntity::kSize);
  share(SceneDefinition::kSpriteCount, SceneDefinition::kSprites, kFirstModelSurface, kSceneModelSurfaceCount,
        RenderFrameRecord::kModelSurfaces, SpriteRecord::kSize);
  share(SceneDefinition::kLightCount, SceneDefinition::kLights, kFirstLight, kSceneLightCount, RenderFrameRecord::kLights,
        SceneLight::kSize);
  share(SceneDefinition::kPolygonCount, SceneDefinition::kPolygons, kFirstPolygon, kScenePolygonCount,
        RenderFrameRecord::kPolygons, ScenePolygon::kSize);
  stf(c, scene_field(SceneDefinition::kFloatTime),
      static_cast<double>(word(c, scene_field(SceneDefinition::kTime))) * ldd(c, kMillisecondsToSecondsDouble));

  if (variable_integer(c, kDynamicLightsVariable) == 0 || variable_integer(c, kVertexLightVariable) == 1 ||
      word(c, kHardwareType) == kNoLightsHardware)
    w32(c, scene_field(SceneDefinition::kLightCount), 0);

  w32(c, kFrameSceneNumber, r32(c, kFrameSceneNumber) + 1);
  w32(c, kSceneCounter, r32(c, kSceneCounter) + 1);

  Local parameters(c, ViewRecord::kSize);
  const uint32_t p = parameters.address();
  std::memset(guest_span(c, p, ViewRecord::kSize), 0, ViewRecord::kSize);
  copy(c, p + ViewRecord::kView + Orientation::kOrigin, view + ViewDefinition::kOrigin, 12);
  copy(c, p + ViewRecord::kView + Orientation::kAxis, view + ViewDefinition::kAxis, 36);
  copy(c, p + ViewRecord::kPvsOrigin, view + ViewDefinition::kOrigin, 12);
  const int32_t y = word(c, view + ViewDefinition::kY), height = word(c, view + ViewDefinition::kHeight);
  w32(c, p + ViewRecord::kViewportX, r32(c, view + ViewDefinition::kX));
  w32(c, p + ViewRecord::kViewportY, static_cast<uint32_t>(word(c, kDisplayHeight) - (y + height)));
  w32(c, p + ViewRecord::kViewportWidth, r32(c, view + ViewDefinition::kWidth));
  w32(c, p + ViewRecord::kViewportHeight, static_cast<uint32_t>(height));
  w32(c, p + ViewRecord::kFovX, r32(c, view + ViewDefinition::kFovX));
  w32(c, p + ViewRecord::kFovY, r32(c, view + ViewDefinition::kFovY));
  copy(c, p + ViewRecord::kFogDistance, view + ViewDefinition::kFogWords, 4 * kFogWordCount);
  w32(c, kScenePortalCamera, 0);
  w32(c, kScenePortalView, 0);

  call_c<void, kRenderSceneView>(c, p);

  w32(c, kFirstDrawSurface, r32(c, scene_field(SceneDefinition::kSurfaceCount)));
  w32(c, kFirstSecondDrawSurface, r32(c, scene_field(SceneDefinition::kSpriteSurfaceCount)));
  w32(c, kFirstEntity, r32(c, kSceneEntityCount));
  w32(c, kFirstModelSurface, r32(c, kSceneModelSurfaceCount));
  w32(c, kFirstLight, r32(c, kSceneLightCount));
  w32(c, kFirstPolygon, r32(c, kScenePolygonCount));

  const int32_t end = call_renderer_import<int32_t>(c, renderer_import::kGetMilliseconds);
  w32(c, kFrontEndMilliseconds, r32(c, kFrontEndMilliseconds) + static_cast<uint32_t>(end - start));
}

}  // namespace recomp::engine
