#pragma once
// The renderer's per-view front end: orientations and culling against the view's frustum, the
// projection, frustum and fog of a view, the draw-surface lists with their sort keys and sort,
// rendering a view with one level of portal and mirror views, the entity and sprite surfaces
// and the debug lines. Records and layouts are in records.h.
#include <cstdint>
#include <vector>

#include "engine/renderer/view/records.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// Culling results.
inline constexpr int32_t kCullInside = 0, kCullClipped = 1, kCullOutside = 2;

// The view code's console variables whose pointer cells have no name of their own: the cell is
// where the renderer's variable registration stores the pointer (view_variable_cell).
enum class ViewVariable : uint32_t {
  NearPlane,
  PlainSky,
  PortalOnly,
  DrawEntities,
  DrawSprites,
  DebugSurface,
  NoPortals,
  DebugLineStyle,
  FogDistance,
  FogColor,
  FogNoCull,
  NoGlFog,
  DebugLinesInFront,
  Count
};
// The address of the cell that holds the variable's ConsoleVariable pointer.
uint32_t view_variable_cell(CpuContext& c, ViewVariable v);

void SetupWorldOrientation(CpuContext& c);
void OrientationForEntity(CpuContext& c, uint32_t entity, uint32_t view, uint32_t out);
int32_t TestOffsetBoxAgainstView(CpuContext& c, uint32_t offset, uint32_t bounds);
int32_t TestSurfaceAgainstView(CpuContext& c, uint32_t bounds);
int32_t TestBoundsAgainstView(CpuContext& c, uint32_t centre, float radius);
int32_t TestSphereAgainstView(CpuContext& c, uint32_t centre, float radius);
void TransformPointToClip(CpuContext& c, uint32_t point, uint32_t model, uint32_t projection, uint32_t eye,
                          uint32_t clip);

void SetupProjectionMatrix(CpuContext& c);
void SetupFrustumAndFog(CpuContext& c);
void TransformPointToCamera(CpuContext& c, uint32_t point, uint32_t surface, uint32_t camera, uint32_t out);
void TransformVectorToCamera(CpuContext& c, uint32_t vector, uint32_t surface, uint32_t camera, uint32_t out);
void GetSurfacePlane(CpuContext& c, uint32_t surface, uint32_t plane);
void SetupViewFog(CpuContext& c);

void QueueDrawSurface(CpuContext& c, uint32_t surface, uint32_t shader, uint32_t fog, uint32_t flag);
void DecodeSortKey(CpuContext& c, uint32_t key, uint32_t entity, uint32_t shader, uint32_t fog, uint32_t flag);
void SortDrawSurfaces(CpuContext& c, uint32_t entries, int32_t count, uint32_t width);
void SortAndSubmitDrawSurfaces(CpuContext& c, uint32_t entries_a, int32_t count_a, uint32_t entries_b,
                               int32_t count_b);

void RenderSceneView(CpuContext& c, uint32_t view);
int32_t RenderPortalView(CpuContext& c, uint32_t entry, int32_t entity);
void DrawDebugPolygon(CpuContext& c, uint32_t colour_bits, int32_t count, uint32_t points);

int32_t TestPortalSurfaceOffscreen(CpuContext& c, uint32_t surface, uint32_t shader, int32_t entity);
int32_t BuildPortalOrientations(CpuContext& c, uint32_t entry, int32_t entity, uint32_t surface, uint32_t camera,
                                uint32_t pvs_origin, uint32_t is_mirror);

void AddEntitySurfaces(CpuContext& c);
void AddSpriteSurfaces(CpuContext& c);

void AddDebugPrimitive(CpuContext& c, uint32_t start, uint32_t end, float red, float green, float blue, float alpha);
void DrawDebugLines(CpuContext& c);

inline constexpr DispatchEntry kAddDebugPrimitive = c_entry<0x461fb0, &AddDebugPrimitive>;
inline constexpr DispatchEntry kTestSurfaceAgainstView = c_entry<0x462440, &TestSurfaceAgainstView>;
inline constexpr DispatchEntry kTestBoundsAgainstView = c_entry<0x462460, &TestBoundsAgainstView>;
inline constexpr DispatchEntry kTestSphereAgainstView = c_entry<0x462580, &TestSphereAgainstView>;
inline constexpr DispatchEntry kOrientationForEntity = c_entry<0x4626a0, &OrientationForEntity>;  // RotateForEntity
inline constexpr DispatchEntry kSetupWorldOrientation = c_entry<0x4628a0, &SetupWorldOrientation>;
inline constexpr DispatchEntry kSetupViewFog = c_entry<0x462c30, &SetupViewFog>;  // SetUpViewFog
// IsSurfaceOffScreen
inline constexpr DispatchEntry kTestPortalSurfaceOffscreen = c_entry<0x463670, &TestPortalSurfaceOffscreen>;
// DrawPortalViewForSurface, which other code calls with the surface only
inline constexpr DispatchEntry kRenderPortalView = c_entry<0x4638e0, &RenderPortalView>;
inline constexpr DispatchEntry kQueueDrawSurface = c_entry<0x463da0, &QueueDrawSurface>;
inline constexpr DispatchEntry kDecodeSortKey = c_entry<0x463e00, &DecodeSortKey>;  // DecomposeSortKey
inline constexpr DispatchEntry kSortAndSubmitDrawSurfaces = c_entry<0x463e40, &SortAndSubmitDrawSurfaces>;
inline constexpr DispatchEntry kAddEntitySurfaces = c_entry<0x463f30, &AddEntitySurfaces>;  // AddSceneEntitySurfaces
inline constexpr DispatchEntry kDrawDebugPolygon = c_entry<0x4645f0, &DrawDebugPolygon>;
inline constexpr DispatchEntry kRenderSceneView = c_entry<0x4646d0, &RenderSceneView>;  // DrawView

// Natives without an address of their own: only natives call them, and they make no entry.
inline constexpr DispatchEntry kTestOffsetBoxAgainstView = c_entry<0, &TestOffsetBoxAgainstView>;
inline constexpr DispatchEntry kTransformPointToClip = c_entry<0, &TransformPointToClip>;
inline constexpr DispatchEntry kSetupProjectionMatrix = c_entry<0, &SetupProjectionMatrix>;
inline constexpr DispatchEntry kSetupFrustumAndFog = c_entry<0, &SetupFrustumAndFog>;
inline constexpr DispatchEntry kTransformPointToCamera = c_entry<0, &TransformPointToCamera>;
inline constexpr DispatchEntry kTransformVectorToCamera = c_entry<0, &TransformVectorToCamera>;
inline constexpr DispatchEntry kGetSurfacePlane = c_entry<0, &GetSurfacePlane>;
inline constexpr DispatchEntry kSortDrawSurfaces = c_entry<0, &SortDrawSurfaces>;
inline constexpr DispatchEntry kBuildPortalOrientations = c_entry<0, &BuildPortalOrientations>;
inline constexpr DispatchEntry kAddSpriteSurfaces = c_entry<0, &AddSpriteSurfaces>;
inline constexpr DispatchEntry kDrawDebugLines = c_entry<0, &DrawDebugLines>;

std::vector<DispatchEntry> renderer_view_entries();

}  // namespace recomp::engine
