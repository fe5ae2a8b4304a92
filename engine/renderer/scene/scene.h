#pragma once
// The renderer's scene front end: the per-frame records with their command lists, the frame
// begin and end entries, the scene lists the client fills, drawing a scene from a view, the sky
// view and the noise tables. The view records it fills are in engine/renderer/view/records.h.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// One frame's record (1,924,060 bytes): the draw-surface lists, the scene lists and the command
// list the back end runs. Two exist only when a render thread was asked for at renderer start.
struct RenderFrameRecord {
  static constexpr uint32_t kDrawSurfaces = 0x000000;        // DrawSurface[65536]
  static constexpr uint32_t kSecondDrawSurfaces = 0x080000;  // DrawSurface[65536]
  static constexpr uint32_t kLights = 0x100000;              // SceneLight[32]
  static constexpr uint32_t kEntities = 0x100580;            // SceneEntity[1023]
  static constexpr uint32_t kPolygons = 0x16a3d8;            // ScenePolygon[768]
  static constexpr uint32_t kPolygonVertexes = 0x16ebd8;     // PolygonVertex[3072]
  static constexpr uint32_t kModelSurfaces = 0x180bd8;       // SpriteRecord[1024]
  static constexpr uint32_t kCommands = 0x195bd8;            // command records back to back
  static constexpr uint32_t kCommandBytesUsed = 0x1d5bd8;    // int32
  static constexpr uint32_t kSize = 0x1d5bdc;
  static constexpr uint32_t kCommandArea = 0x40000;
};

// Command records: each starts with its number.
namespace render_command {
inline constexpr uint32_t kEnd = 0, kDrawSurfaces = 1, kSecondDrawSurfaces = 2, kSelectBuffer = 3, kPresent = 4;
inline constexpr uint32_t kSceneCopy = 4;     // SceneDefinition (480 bytes)
inline constexpr uint32_t kViewCopy = 484;    // ViewRecord (640 bytes)
inline constexpr uint32_t kEntries = 1124;    // DrawSurface*
inline constexpr uint32_t kCount = 1128;      // int32
inline constexpr uint32_t kSurfacesSize = 1132;
inline constexpr uint32_t kBuffer = 4;        // GL buffer enum
inline constexpr uint32_t kSelectBufferSize = 8;
inline constexpr uint32_t kPresentSize = 4;
}  // namespace render_command

// A polygon of the scene and its vertexes.
struct ScenePolygon {
  static constexpr uint32_t kSurfaceType = 0;  // always kPolygonSurfaceType
  static constexpr uint32_t kShader = 4;       // shader handle
  static constexpr uint32_t kFog = 8;          // fog volume of the world, 0 none
  static constexpr uint32_t kVertexCount = 12;
  static constexpr uint32_t kVertexes = 16;    // PolygonVertex*
  static constexpr uint32_t kFlags = 20;       // the entity flag bits of records.h
  static constexpr uint32_t kSize = 24;
  static constexpr uint32_t kTableSize = 768;
};
inline constexpr uint32_t kPolygonSurfaceType = 5;
struct PolygonVertex {
  static constexpr uint32_t kPosition = 0;  // 3 floats; the rest is the caller's
  static constexpr uint32_t kSize = 24;
  static constexpr uint32_t kTableSize = 3072;
};

// A dynamic light of the scene.
struct SceneLight {
  static constexpr uint32_t kOrigin = 0;  // 3 floats
  static constexpr uint32_t kColor = 12;  // 3 floats
  static constexpr uint32_t kIntensity = 24;
  static constexpr uint32_t kWord = 28;   // the caller's
  static constexpr uint32_t kLocalOrigin = 32;  // 3 floats: the origin in the current orientation's frame
  static constexpr uint32_t kSize = 44;
  static constexpr uint32_t kTableSize = 32;
};

// The caller's view of a scene (DrawSceneFromView's argument).
struct ViewDefinition {
  static constexpr uint32_t kX = 0, kY = 4, kWidth = 8, kHeight = 12;  // int32, y from the top
  static constexpr uint32_t kFovX = 16, kFovY = 20;                    // floats
  static constexpr uint32_t kOrigin = 24;                              // 3 floats
  static constexpr uint32_t kAxis = 36;                                // 9 floats
  static constexpr uint32_t kTime = 72;                                // int32 milliseconds
  static constexpr uint32_t kFlags = 76;
  static constexpr uint32_t kAreaMask = 80;    // 32 bytes
  static constexpr uint32_t kText = 112;       // 256 bytes
  static constexpr uint32_t kFogWords = 368;   // 5 words for the view's fog
  static constexpr uint32_t kSceneWords = 388;  // 14 words: sky camera and a stage parameter
  static constexpr uint32_t kSize = 444;
};

inline constexpr uint32_t kMostSceneEntities = 1021;  // of the 1,023 the record holds
inline constexpr uint32_t kMostModelSurfaces = 1024;
inline constexpr uint32_t kMostSkySurfaces = 32;

// Command buffers and frame records.
void SubmitCommandList(CpuContext& c);
void AddDrawSurfacesCommand(CpuContext& c, uint32_t entries, int32_t count);
void AddSecondDrawSurfacesCommand(CpuContext& c, uint32_t entries, int32_t count);
void ToggleFrameData(CpuContext& c);
void StartRenderThread(CpuContext& c);
void StopRenderThread(CpuContext& c);

inline constexpr DispatchEntry kStartRenderThread = c_entry<0x47a9a0, &StartRenderThread>;
inline constexpr DispatchEntry kStopRenderThread = c_entry<0x47aa00, &StopRenderThread>;
inline constexpr DispatchEntry kSubmitCommandList = c_entry<0x47aa20, &SubmitCommandList>;
inline constexpr DispatchEntry kAddDrawSurfacesCommand = c_entry<0x47aaf0, &AddDrawSurfacesCommand>;
// AddSpriteSurfacesCommand
inline constexpr DispatchEntry kAddSecondDrawSurfacesCommand = c_entry<0x47ab70, &AddSecondDrawSurfacesCommand>;
inline constexpr DispatchEntry kToggleFrameData = c_entry<0x47b320, &ToggleFrameData>;

// Frame begin and end.
void CopyRenderInfo(CpuContext& c);
void ReportFrameCounters(CpuContext& c);
void SetStencilAndFrame(CpuContext& c, int32_t stereo_frame);
void FinishFrame(CpuContext& c, uint32_t front_milliseconds, uint32_t back_milliseconds);

inline constexpr DispatchEntry kCopyRenderInfo = c_entry<0x47a6f0, &CopyRenderInfo>;
inline constexpr DispatchEntry kReportFrameCounters = c_entry<0x47a710, &ReportFrameCounters>;
inline constexpr DispatchEntry kSetStencilAndFrame = c_entry<0x47abf0, &SetStencilAndFrame>;
inline constexpr DispatchEntry kFinishFrame = c_entry<0x47b1e0, &FinishFrame>;

// Scene lists.
void StartSceneList(CpuContext& c);
void AddScenePolygon(CpuContext& c, int32_t shader, int32_t count, uint32_t vertexes, uint32_t flags);
uint32_t FindSceneEntity(CpuContext& c, int32_t number);
void AddSceneEntity(CpuContext& c, uint32_t description);
void AddSceneModelSurface(CpuContext& c, uint32_t description);
void AddSceneLight(CpuContext& c, uint32_t origin, float intensity, float red, float green, float blue, uint32_t word);

inline constexpr DispatchEntry kStartSceneList = c_entry<0x47b390, &StartSceneList>;
inline constexpr DispatchEntry kAddScenePolygon = c_entry<0x47b460, &AddScenePolygon>;
inline constexpr DispatchEntry kFindSceneEntity = c_entry<0x47b660, &FindSceneEntity>;
inline constexpr DispatchEntry kAddSceneEntity = c_entry<0x47b6b0, &AddSceneEntity>;
inline constexpr DispatchEntry kAddSceneModelSurface = c_entry<0x47b760, &AddSceneModelSurface>;
inline constexpr DispatchEntry kAddSceneLight = c_entry<0x47b840, &AddSceneLight>;

// Drawing a scene.
void QueueScenePolygons(CpuContext& c);
void DrawSceneFromView(CpuContext& c, uint32_t view);

inline constexpr DispatchEntry kQueueScenePolygons = c_entry<0x47b3c0, &QueueScenePolygons>;  // AddScenePolygonSurfaces
inline constexpr DispatchEntry kDrawSceneFromView = c_entry<0x47b8d0, &DrawSceneFromView>;

// Sky view and noise tables.
void ResetSkyView(CpuContext& c);
void ClearSkyBounds(CpuContext& c);
void NoteSkySurface(CpuContext& c, uint32_t surface);
void DrawSkyView(CpuContext& c);
void BuildNoiseTables(CpuContext& c);

inline constexpr DispatchEntry kResetSkyView = c_entry<0x47bda0, &ResetSkyView>;
inline constexpr DispatchEntry kClearSkyBounds = c_entry<0x47bdb0, &ClearSkyBounds>;  // ResetPortalSurfaceList
inline constexpr DispatchEntry kNoteSkySurface = c_entry<0x47be10, &NoteSkySurface>;
inline constexpr DispatchEntry kDrawSkyView = c_entry<0x47bee0, &DrawSkyView>;  // RenderPortalCameraView
inline constexpr DispatchEntry kBuildNoiseTables = c_entry<0x47c0d0, &BuildNoiseTables>;

std::vector<DispatchEntry> renderer_scene_entries();

}  // namespace recomp::engine
