#include "engine/renderer/scene/scene.h"

namespace recomp::engine {

std::vector<DispatchEntry> renderer_scene_entries() {
  return {
      kCopyRenderInfo,
      kReportFrameCounters,
      kStartRenderThread,
      kStopRenderThread,
      kSubmitCommandList,
      kAddDrawSurfacesCommand,
      kAddSecondDrawSurfacesCommand,
      kSetStencilAndFrame,
      kFinishFrame,
      kToggleFrameData,
      kStartSceneList,
      kQueueScenePolygons,
      kAddScenePolygon,
      kFindSceneEntity,
      kAddSceneEntity,
      kAddSceneModelSurface,
      kAddSceneLight,
      kDrawSceneFromView,
      kResetSkyView,
      kClearSkyBounds,
      kNoteSkySurface,
      kDrawSkyView,
      kBuildNoiseTables,
  };
}

}  // namespace recomp::engine
