#pragma once
// The world's surfaces and structure as a level loads: the shader of a map surface, the face and
// triangle-soup builders, the surface lump with its patches and flares, the edge errors that
// neighbouring patch grids share, the node tree with its leaf-surface list, the submodels and the
// fog volumes. Every loader reads its lumps through a LumpData ({bytes, length}) and builds its
// records in level memory; a damaged lump is a level error (ReportError code 1).
#include <cstdint>
#include <vector>

#include "engine/renderer/world/load.h"
#include "engine/renderer/world/world.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// A surface of a map fog lump (12), of the brush lump (11) and of the brush side lump (10), and
// the records of the node (9), leaf (8) and submodel (13) lumps: only the fields read.
struct MapFogRecord {
  static constexpr uint32_t kShaderName = 0;  // char[64]
  static constexpr uint32_t kBrush = 64;
  static constexpr uint32_t kVisibleSide = 68;  // -1 none
  static constexpr uint32_t kSize = 72;
};
inline constexpr uint32_t kMapBrushSize = 12;      // first side at +0
inline constexpr uint32_t kMapBrushSideSize = 8;   // plane number at +0
struct MapNodeRecord {
  static constexpr uint32_t kPlane = 0;
  static constexpr uint32_t kChildren = 4;  // int32[2]: n >= 0 a node, else leaf -1 - n
  static constexpr uint32_t kMins = 12;     // int32[3]
  static constexpr uint32_t kMaxs = 24;     // int32[3]
  static constexpr uint32_t kSize = 36;
};
struct MapLeafRecord {
  static constexpr uint32_t kCluster = 0;
  static constexpr uint32_t kArea = 4;
  static constexpr uint32_t kMins = 8;   // int32[3]
  static constexpr uint32_t kMaxs = 20;  // int32[3]
  static constexpr uint32_t kFirstLeafSurface = 32;
  static constexpr uint32_t kLeafSurfaceCount = 36;
  static constexpr uint32_t kSize = 48;
};
struct MapSubmodelRecord {
  static constexpr uint32_t kMins = 0;   // float[3]
  static constexpr uint32_t kMaxs = 12;  // float[3]
  static constexpr uint32_t kFirstSurface = 24;
  static constexpr uint32_t kSurfaceCount = 28;
  static constexpr uint32_t kSize = 40;
};

// The loader's blocks that the image's kind table names.
inline constexpr uint32_t kPatchBlock = 0x48495d;
inline constexpr uint32_t kTriangleSoupBlock = 0x484c4d;
inline constexpr uint32_t kPlanarFaceBlock = 0x484c6b;
inline constexpr uint32_t kFlareBlock = 0x484c89;
inline constexpr int32_t kMaxFacePoints = 64;
inline constexpr int32_t kMaxPatchPoints = 1024;  // the loader's control-point buffer

// The natives live in their own namespace so that their helpers never meet other files' in a
// unity batch.
namespace world_surfaces {
uint32_t ShaderForSurface(CpuContext& c, int32_t shader_number, int32_t lightmap);
void BuildFaceSurface(CpuContext& c, uint32_t record, uint32_t vertexes, uint32_t entry, uint32_t indexes);
void BuildTriangleSurface(CpuContext& c, uint32_t record, uint32_t vertexes, uint32_t entry, uint32_t indexes);
void LoadWorldSurfaces(CpuContext& c, uint32_t surfaces, uint32_t vertexes, uint32_t indexes);
int32_t GridRowHasMergedPoints(CpuContext& c, uint32_t grid, int32_t first);
int32_t GridColumnHasMergedPoints(CpuContext& c, uint32_t grid, int32_t first);
void ShareGridEdgeErrors(CpuContext& c, int32_t start, uint32_t grid);
// The same routine entered part-way, at its row passes, on the frame the routine builds.
void ShareGridEdgeErrorsFromRows(CpuContext& c);
void LoadLeafSurfaceList(CpuContext& c, uint32_t lump);
void LoadNodesAndLeaves(CpuContext& c, uint32_t nodes, uint32_t leaves);
void SetNodeParent(CpuContext& c, uint32_t node, uint32_t parent);
void LoadSubmodels(CpuContext& c, uint32_t lump);
void LoadFogVolumes(CpuContext& c, uint32_t fogs, uint32_t brushes, uint32_t sides);
}  // namespace world_surfaces

inline constexpr DispatchEntry kGridRowHasMergedPoints = c_entry<0x483320, &world_surfaces::GridRowHasMergedPoints>;
inline constexpr DispatchEntry kGridColumnHasMergedPoints = c_entry<0x4833b0, &world_surfaces::GridColumnHasMergedPoints>;
inline constexpr DispatchEntry kShareGridEdgeErrors = c_entry<0x4834a0, &world_surfaces::ShareGridEdgeErrors>;
inline constexpr uint32_t kShareGridEdgeErrorsRowsEntry = 0x48352b;
inline constexpr DispatchEntry kLoadWorldSurfaces = c_entry<0x484850, &world_surfaces::LoadWorldSurfaces>;
inline constexpr DispatchEntry kShaderForSurface = c_entry<0x484de0, &world_surfaces::ShaderForSurface>;
inline constexpr DispatchEntry kBuildFaceSurface = c_entry<0x484e80, &world_surfaces::BuildFaceSurface>;
inline constexpr DispatchEntry kBuildTriangleSurface = c_entry<0x4851d0, &world_surfaces::BuildTriangleSurface>;
inline constexpr DispatchEntry kLoadSubmodels = c_entry<0x4855a0, &world_surfaces::LoadSubmodels>;
inline constexpr DispatchEntry kLoadNodesAndLeaves = c_entry<0x4856c0, &world_surfaces::LoadNodesAndLeaves>;
inline constexpr DispatchEntry kSetNodeParent = c_entry<0x485940, &world_surfaces::SetNodeParent>;
inline constexpr DispatchEntry kLoadLeafSurfaceList = c_entry<0x485980, &world_surfaces::LoadLeafSurfaceList>;
inline constexpr DispatchEntry kLoadFogVolumes = c_entry<0x485a00, &world_surfaces::LoadFogVolumes>;

}  // namespace recomp::engine
