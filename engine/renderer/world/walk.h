#pragma once
// The world's per-view side: the visibility walk and the culling, light masks and queueing of
// world surfaces, the point and box queries against the node tree, polygons projected onto the
// world, inline map models, the projected radius and detail level of models, triangle models,
// the display's gamma ramp and the overlay objects' start values.
#include <cstdint>
#include <vector>

#include "engine/globals.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/view/records.h"
#include "engine/renderer/world/world.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// The front end's counters (kFrontEndCounters) that the world and model code raise.
namespace world_counter {
inline constexpr uint32_t kPatchSphereIn = kFrontEndCounters + 0;
inline constexpr uint32_t kPatchSphereClip = kFrontEndCounters + 4;
inline constexpr uint32_t kPatchSphereOut = kFrontEndCounters + 8;
inline constexpr uint32_t kPatchBoxIn = kFrontEndCounters + 12;
inline constexpr uint32_t kPatchBoxClip = kFrontEndCounters + 16;
inline constexpr uint32_t kPatchBoxOut = kFrontEndCounters + 20;
inline constexpr uint32_t kModelSphereIn = kFrontEndCounters + 24;
inline constexpr uint32_t kModelSphereClip = kFrontEndCounters + 28;
inline constexpr uint32_t kModelSphereOut = kFrontEndCounters + 32;
inline constexpr uint32_t kModelBoxIn = kFrontEndCounters + 36;
inline constexpr uint32_t kModelBoxClip = kFrontEndCounters + 40;
inline constexpr uint32_t kModelBoxOut = kFrontEndCounters + 44;
inline constexpr uint32_t kLeafVisits = kFrontEndCounters + 48;
inline constexpr uint32_t kLitSurfaces = kFrontEndCounters + 52;
inline constexpr uint32_t kLightCulledSurfaces = kFrontEndCounters + 56;
}  // namespace world_counter

// Where the view and scene records put what the walk reads.
inline constexpr uint32_t kOrientationViewOrigin = kCurrentOrientation + Orientation::kViewOrigin;
inline constexpr uint32_t kViewForward = kCurrentView + ViewRecord::kView + Orientation::kAxis;
inline constexpr uint32_t kViewOriginPoint = kCurrentView + ViewRecord::kView + Orientation::kOrigin;
inline constexpr uint32_t kViewPvsOrigin = kCurrentView + ViewRecord::kPvsOrigin;
inline constexpr uint32_t kViewIsPortal = kCurrentView + ViewRecord::kIsPortal;
inline constexpr uint32_t kViewProjection = kCurrentView + ViewRecord::kProjection;
inline constexpr uint32_t kViewCullPlanes = kCurrentView + ViewRecord::kFrustum;
inline constexpr uint32_t kViewVisibleMins = kCurrentView + ViewRecord::kVisibleMins;
inline constexpr uint32_t kViewVisibleMaxs = kCurrentView + ViewRecord::kVisibleMaxs;
inline constexpr uint32_t kViewFifthPlaneOn = kCurrentView + ViewRecord::kExtraPlanes;
inline constexpr uint32_t kSceneFlags = kSceneDefinition + SceneDefinition::kFlags;
inline constexpr uint32_t kSceneAreaMask = kSceneDefinition + SceneDefinition::kAreaMask;
inline constexpr uint32_t kSceneAreaMaskChanged = kSceneDefinition + SceneDefinition::kAreaMaskChanged;
inline constexpr uint32_t kSceneLightCountWord = kSceneDefinition + SceneDefinition::kLightCount;
inline constexpr uint32_t kSceneLightArray = kSceneDefinition + SceneDefinition::kLights;
inline constexpr uint32_t kHardwareGammaActive = kRenderConfigRecord + RenderConfig::kGammaRamp;  // int32

// Image texts and constants read where the image keeps them.
inline constexpr uint32_t kClipBackThreshold = 0x4d53e0;   // float: a point is behind below it
inline constexpr uint32_t kGridTriangleAFacing = 0x4d5710;  // double: first grid triangle used below it
inline constexpr uint32_t kFaceFacing = 0x4d5f98;           // double: a face is used at or below it
inline constexpr uint32_t kGridTriangleBFacing = 0x4d5fa0;  // double: second grid triangle used below it
inline constexpr uint32_t kLodScaleMaximum = 0x4d5fa8;      // float: also the projection's reach behind a polygon
inline constexpr uint32_t kOverlayClassTable = 0x4d5fd4;    // the first overlay kind's class table
inline constexpr uint32_t kShadedOverlayClassTable = 0x4d5fdc;  // the second kind's
inline constexpr uint32_t kNoWorldText = 0x4fabb8;          // char[]: no world loaded
inline constexpr uint32_t kShowClusterText = 0x4fabd4;      // char[]: (cluster, area)
inline constexpr uint32_t kModelFrameRangeText = 0x4fabec;  // char[]: (old frame, frame, model name)
inline constexpr uint32_t kGammaLeftOverText = 0x4faeac;    // char[]
inline constexpr uint32_t kGammaNotRisingText = 0x4faef4;   // char[]
inline constexpr uint32_t kOverlayShaderName = 0x4faf34;    // char[]

// The overlay objects' fields set here.
struct OverlayObject {
  static constexpr uint32_t kClassTable = 0;
  static constexpr uint32_t kScales = 372;  // float[4]: 1.0 at start
  static constexpr uint32_t kShader = 416;  // second kind: ShaderRecord*
  static constexpr uint32_t kReloaded = 420;  // second kind: uint8
};

// A fragment of a polygon projected onto the world.
struct FragmentRecord {
  static constexpr uint32_t kFirstPoint = 0;  // int32: index in points
  static constexpr uint32_t kPointCount = 4;  // int32
  static constexpr uint32_t kSize = 8;
};
inline constexpr int32_t kMostProjectedPoints = 64;
inline constexpr int32_t kMostProjectedSurfaces = 64;

// Routines of other folders and issues that these natives call by address.
namespace world_call {
inline constexpr uint32_t kRoundFloatToInt = 0x496210;      // (float) -> int32
inline constexpr uint32_t kLightInlineModel = 0x48ec10;     // (submodel)
inline constexpr uint32_t kSetUpEntityLighting = 0x48ed10;  // (scene, entity, origin)
inline constexpr uint32_t kLoadOverlayObject = 0x48b690;    // thiscall (name), pops 4
}  // namespace world_call

// The step that the world walk and the inline models run for each surface. The inline models
// narrow a grid's lights through ClipLightBitsToPatch, the walk does the same test in place.
void CullAndQueueWorldSurface(CpuContext& c, uint32_t entry, uint32_t mask, bool grid_lights_by_call);

void AddWorldToView(CpuContext& c);
void WalkWorldNode(CpuContext& c, uint32_t node, uint32_t planes, uint32_t mask);
uint32_t FindWorldLeaf(CpuContext& c, uint32_t point);
void CollectSurfacesInBox(CpuContext& c, uint32_t node, uint32_t mins, uint32_t maxs, uint32_t list, int32_t capacity,
                          uint32_t count, uint32_t direction);
void QueueInlineModelSurfaces(CpuContext& c, uint32_t entity);
uint32_t ClipLightBitsToPatch(CpuContext& c, uint32_t grid, uint32_t mask);
int32_t SelectModelLod(CpuContext& c, uint32_t entity);
double ProjectRadiusOnScreen(CpuContext& c, float radius, uint32_t point);
double ComputeDetailFraction(CpuContext& c, uint32_t point, float radius, float scale, float bias);
void AddTriangleModelSurfaces(CpuContext& c, uint32_t entity);
int32_t FindModelFogIndex(CpuContext& c, uint32_t header, uint32_t entity);
void CheckHardwareGamma(CpuContext& c);
void SetGammaRamp(CpuContext& c, uint32_t red, uint32_t green, uint32_t blue);
void RestoreGammaRamp(CpuContext& c);
int32_t ProjectPolygonOntoWorld(CpuContext& c, int32_t count, uint32_t points, uint32_t projection,
                                int32_t point_capacity, uint32_t point_buffer, int32_t fragment_capacity,
                                uint32_t fragments);
void ClipPolygonToFragment(CpuContext& c, int32_t count, uint32_t sets, int32_t plane_count, uint32_t normals,
                           uint32_t distances, int32_t point_capacity, uint32_t point_buffer, int32_t fragment_capacity,
                           uint32_t fragments, uint32_t points_returned, uint32_t fragments_returned, uint32_t mins,
                           uint32_t maxs);
void InitOverlayObjectA(CpuContext& c);
void InitOverlayObjectB(CpuContext& c);
void InitOverlayObjectC(CpuContext& c);
void LoadShadedOverlayObject(CpuContext& c, uint32_t self, uint32_t name);

inline constexpr DispatchEntry kCollectSurfacesInBox = c_entry<0x482470, &CollectSurfacesInBox>;
inline constexpr DispatchEntry kClipPolygonToFragment = c_entry<0x4825c0, &ClipPolygonToFragment>;
inline constexpr DispatchEntry kProjectPolygonOntoWorld = c_entry<0x4828b0, &ProjectPolygonOntoWorld>;
inline constexpr DispatchEntry kQueueInlineModelSurfaces = c_entry<0x485d40, &QueueInlineModelSurfaces>;
inline constexpr DispatchEntry kClipLightBitsToPatch = c_entry<0x486070, &ClipLightBitsToPatch>;
inline constexpr DispatchEntry kFindWorldLeaf = c_entry<0x486140, &FindWorldLeaf>;
inline constexpr DispatchEntry kAddWorldToView = c_entry<0x4861b0, &AddWorldToView>;
inline constexpr DispatchEntry kWalkWorldNode = c_entry<0x486440, &WalkWorldNode>;
inline constexpr DispatchEntry kSelectModelLod = c_entry<0x4869b0, &SelectModelLod>;
inline constexpr DispatchEntry kProjectRadiusOnScreen = c_entry<0x486aa0, &ProjectRadiusOnScreen>;
inline constexpr DispatchEntry kFindModelFogIndex = c_entry<0x486b70, &FindModelFogIndex>;
inline constexpr DispatchEntry kAddTriangleModelSurfaces = c_entry<0x486c50, &AddTriangleModelSurfaces>;
inline constexpr DispatchEntry kComputeDetailFraction = c_entry<0x487090, &ComputeDetailFraction>;
inline constexpr DispatchEntry kCheckHardwareGamma = c_entry<0x48ab90, &CheckHardwareGamma>;
inline constexpr DispatchEntry kSetGammaRamp = c_entry<0x48ad00, &SetGammaRamp>;
inline constexpr DispatchEntry kRestoreGammaRamp = c_entry<0x48add0, &RestoreGammaRamp>;
inline constexpr DispatchEntry kInitOverlayObjectA = c_entry<0x48ae20, &InitOverlayObjectA>;
inline constexpr DispatchEntry kInitOverlayObjectC = c_entry<0x48ae60, &InitOverlayObjectC>;
inline constexpr DispatchEntry kInitOverlayObjectB = c_entry<0x48aea0, &InitOverlayObjectB>;
inline constexpr DispatchEntry kLoadShadedOverlayObject = this_entry<0x48aee0, &LoadShadedOverlayObject, 4>;

}  // namespace recomp::engine
