#pragma once
// The render-model table: models by name (mesh files with levels of detail, bone-weighted mesh
// files, sprites, the engine's model definitions), the per-level registration cycle and the
// queries of the export table. The record layout is RenderModel (engine/renderer/display).
#include <cstdint>
#include <vector>

#include "engine/renderer/display/display.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

namespace model_type {
inline constexpr int32_t kNone = 0;  // also a failed load, remembered by its name
inline constexpr int32_t kBrush = 1;
inline constexpr int32_t kMesh = 2;
inline constexpr int32_t kBoneMesh = 3;
inline constexpr int32_t kDefinition = 5;
inline constexpr int32_t kSprite = 6;
}  // namespace model_type

// A mesh file ("QXP3", version 15), converted in place in its level-memory copy.
struct MeshFile {
  static constexpr uint32_t kIdent = 0x33505851;  // "QXP3"
  static constexpr int32_t kVersion = 15;
  static constexpr uint32_t kNumFrames = 76;
  static constexpr uint32_t kNumTags = 80;
  static constexpr uint32_t kNumSurfaces = 84;
  static constexpr uint32_t kOfsFrames = 92;
  static constexpr uint32_t kOfsTags = 96;
  static constexpr uint32_t kOfsSurfaces = 100;
  static constexpr uint32_t kOfsEnd = 104;
  static constexpr uint32_t kHeaderSize = 108;
};
struct MeshFrame {  // also the start of a bone-mesh frame
  static constexpr uint32_t kMins = 0;
  static constexpr uint32_t kMaxs = 12;
  static constexpr uint32_t kLocalOrigin = 24;
  static constexpr uint32_t kRadius = 36;
  static constexpr uint32_t kSize = 56;
};
struct MeshTag {
  static constexpr uint32_t kName = 0;  // char[64]
  static constexpr uint32_t kOrigin = 64;
  static constexpr uint32_t kAxis = 76;  // float[3][3]
  static constexpr uint32_t kSize = 112;
};
struct MeshSurface {
  static constexpr uint32_t kIdent = 0;
  static constexpr uint32_t kName = 4;
  static constexpr uint32_t kNumFrames = 72;
  static constexpr uint32_t kNumShaders = 76;
  static constexpr uint32_t kNumVerts = 80;
  static constexpr uint32_t kNumTriangles = 84;
  static constexpr uint32_t kOfsTriangles = 88;
  static constexpr uint32_t kOfsShaders = 92;
  static constexpr uint32_t kOfsSt = 96;
  static constexpr uint32_t kOfsXyzNormals = 100;
  static constexpr uint32_t kOfsEnd = 104;
  static constexpr uint32_t kHeaderSize = 108;
  static constexpr uint32_t kShaderSize = 68;  // name char[64], shader index
  static constexpr int32_t kType = 6;          // the draw-surface type the reader gives it
};

// A bone-mesh file ("QXP4", version 1), levels of detail inside.
struct BoneMeshFile {
  static constexpr uint32_t kIdent = 0x34505851;  // "QXP4"
  static constexpr int32_t kVersion = 1;
  static constexpr uint32_t kNumFrames = 72;
  static constexpr uint32_t kNumBones = 76;
  static constexpr uint32_t kOfsFrames = 80;
  static constexpr uint32_t kNumLevels = 84;
  static constexpr uint32_t kOfsLevels = 88;
  static constexpr uint32_t kOfsEnd = 92;
  static constexpr uint32_t kHeaderSize = 96;
  static constexpr uint32_t kBoneSize = 48;  // a 3x4 matrix
  static constexpr uint32_t kLevelSize = 12;  // surfaces, their offset, next level
};
struct BoneMeshSurface {
  static constexpr uint32_t kShaderName = 68;
  static constexpr uint32_t kShaderIndex = 132;
  static constexpr uint32_t kOfsHeader = 136;  // signed, from the surface back to its file header
  static constexpr uint32_t kNumVerts = 140;
  static constexpr uint32_t kOfsVerts = 144;
  static constexpr uint32_t kNumTriangles = 148;
  static constexpr uint32_t kOfsTriangles = 152;
  static constexpr uint32_t kOfsEnd = 164;
  static constexpr uint32_t kHeaderSize = 168;
  static constexpr uint32_t kVertexSize = 36;  // then 20 bytes a weight
  static constexpr uint32_t kWeightSize = 20;
};

// The tessellation buffer's limits per surface.
inline constexpr int32_t kMaxSurfaceVertexes = 1000;
inline constexpr int32_t kMaxSurfaceTriangles = 2000;

// LoadRenderModel's stack frame below its four saved registers: the words its bone-mesh reader
// keeps there, which its second way in picks up.
namespace load_frame {
inline constexpr uint32_t kFrameOffset = 16;   // byte offset of the current bone-mesh frame
inline constexpr uint32_t kCounter = 20;       // frame or surface counter
inline constexpr uint32_t kLevelsLoaded = 24;
inline constexpr uint32_t kLevelRecord = 28;
inline constexpr uint32_t kFileData = 32;
inline constexpr uint32_t kFrameSize = 36;     // or the definition handle
inline constexpr uint32_t kCopy = 40;
inline constexpr uint32_t kModel = 44;
inline constexpr uint32_t kSuffix = 48;        // char[80]
inline constexpr uint32_t kFileName = 128;     // char[1008]
inline constexpr uint32_t kLocals = 1136;
inline constexpr uint32_t kName = 1156;        // the argument
}  // namespace load_frame

void InitRenderModels(CpuContext& c);
int32_t LoadMeshModel(CpuContext& c, uint32_t model, int32_t level, uint32_t data, uint32_t name);
void MeshReaderStackEntry(CpuContext& c);
int32_t LoadRenderModel(CpuContext& c, uint32_t name);
void LoadRenderModelBoneEntry(CpuContext& c);
void RefreshRenderModel(CpuContext& c, uint32_t model);
void ReleaseLevelModels(CpuContext& c, uint32_t config);
void FinishModelRegistration(CpuContext& c);
void ReloadDefinitionModels(CpuContext& c);
void ListRenderModels(CpuContext& c);
int32_t InterpolateModelTag(CpuContext& c, uint32_t out, int32_t handle, int32_t start, int32_t end, float fraction,
                            uint32_t tag);
void InterpolateModelTagExit(CpuContext& c);
void GetRenderModelBounds(CpuContext& c, int32_t handle, uint32_t mins, uint32_t maxs);
double GetRenderModelRadius(CpuContext& c, int32_t handle);
int32_t GetRenderModelData(CpuContext& c, int32_t handle);

inline constexpr DispatchEntry kRefreshRenderModel = c_entry<0x4741b0, &RefreshRenderModel>;
inline constexpr DispatchEntry kLoadRenderModel = c_entry<0x4742b0, &LoadRenderModel>;
inline constexpr DispatchEntry kLoadMeshModel = c_entry<0x474c10, &LoadMeshModel>;
inline constexpr DispatchEntry kReleaseLevelModels = c_entry<0x475100, &ReleaseLevelModels>;
inline constexpr DispatchEntry kFinishModelRegistration = c_entry<0x4751a0, &FinishModelRegistration>;
inline constexpr DispatchEntry kInitRenderModels = c_entry<0x475220, &InitRenderModels>;
inline constexpr DispatchEntry kListRenderModels = c_entry<0x475280, &ListRenderModels>;
inline constexpr DispatchEntry kInterpolateModelTag = c_entry<0x475300, &InterpolateModelTag>;
inline constexpr DispatchEntry kGetRenderModelBounds = c_entry<0x475510, &GetRenderModelBounds>;
inline constexpr DispatchEntry kGetRenderModelRadius = c_entry<0x475640, &GetRenderModelRadius>;
inline constexpr DispatchEntry kGetRenderModelData = c_entry<0x475780, &GetRenderModelData>;
inline constexpr DispatchEntry kReloadDefinitionModels = c_entry<0x4757c0, &ReloadDefinitionModels>;
// Second ways in, inside the routines above; nothing calls them.
inline constexpr uint32_t kLoadRenderModelBoneEntryAddress = 0x474858;
inline constexpr uint32_t kMeshReaderStackEntryAddress = 0x474e4f;
inline constexpr uint32_t kInterpolateModelTagExitAddress = 0x47534d;

std::vector<DispatchEntry> renderer_models_entries();

}  // namespace recomp::engine
