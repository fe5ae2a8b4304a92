#pragma once
// The renderer's world: the loaded level (map file lumps turned into the world record, its
// shader entries, planes, surfaces, node tree, submodels and fog volumes), the visibility walk
// and tree queries, the drawing of the scene's model entities, the bone-weighted mesh handler,
// the hardware gamma ramp and the overlay objects. The record layouts here are the one place of
// them; each unit's entries are in its own header.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// The one world record (260 bytes at 0x966b78), reached through kWorldPointer (engine/globals.h) while a world is
// loaded. Counts are int32, the rest guest pointers into level memory.
struct WorldRecord {
  static constexpr uint32_t kAddress = 0x966b78;
  static constexpr uint32_t kName = 0;                // char[64]: the name given to the load
  static constexpr uint32_t kBaseName = 64;           // char[64]: after the last '/', cut at the first '.'
  static constexpr uint32_t kShaderEntryCount = 132;
  static constexpr uint32_t kShaderEntries = 136;     // ShaderEntry[]
  static constexpr uint32_t kSubmodels = 140;         // Submodel[], one per record of the lump, no count
  static constexpr uint32_t kPlaneCount = 144;
  static constexpr uint32_t kPlanes = 148;            // Plane[]: room for twice the count
  static constexpr uint32_t kNodeCount = 152;         // inner nodes and leaves together
  static constexpr uint32_t kInnerNodeCount = 156;    // leaf k is node record (this count + k)
  static constexpr uint32_t kNodes = 160;             // WorldNode[]: root first, inner nodes before leaves
  static constexpr uint32_t kSurfaceCount = 164;
  static constexpr uint32_t kSurfaces = 168;          // SurfaceTableEntry[]
  static constexpr uint32_t kLeafSurfaceCount = 172;
  static constexpr uint32_t kLeafSurfaces = 176;      // SurfaceTableEntry*[]
  static constexpr uint32_t kFogCount = 180;          // fog lump records + 1: record 0 is no fog
  static constexpr uint32_t kFogs = 184;              // FogVolume[]
  static constexpr uint32_t kLightGridOrigin = 188;   // float[3]
  static constexpr uint32_t kLightGridSize = 200;     // float[3]: 192, 192, 320
  static constexpr uint32_t kLightGridInverseSize = 212;  // float[3]
  static constexpr uint32_t kLightGridBounds = 224;   // int32[3]: points per axis
  static constexpr uint32_t kLightGridData = 236;     // LightGridPoint[] (8 bytes each) or 0
  static constexpr uint32_t kClusterCount = 240;
  static constexpr uint32_t kClusterBytes = 244;      // bytes per visibility row
  static constexpr uint32_t kVisibility = 248;        // rows, or the collision map's rows, or 0
  static constexpr uint32_t kNoVisibility = 252;      // the all-visible row (0xFF bytes)
  static constexpr uint32_t kSize = 260;
};

// A shader entry of the map (lump 0), copied byte for byte.
struct ShaderEntry {
  static constexpr uint32_t kName = 0;           // char[64]
  static constexpr uint32_t kSurfaceFlags = 64;  // uint32
  static constexpr uint32_t kContents = 68;      // uint32
  static constexpr uint32_t kSize = 76;
};

// Planes are the shared 20-byte Plane of engine/utilities/maths/maths.h; lump 1 records are
// 16 bytes (normal, distance).
inline constexpr uint32_t kMapPlaneSize = 16;

// A surface of the map file (lump 3) and a vertex of lump 4, little-endian.
struct MapSurfaceRecord {
  static constexpr uint32_t kShaderNumber = 0;
  static constexpr uint32_t kFogNumber = 4;     // -1 none
  static constexpr uint32_t kKind = 8;          // 1-4; 2 a patch
  static constexpr uint32_t kFirstVertex = 12;
  static constexpr uint32_t kVertexCount = 16;
  static constexpr uint32_t kFirstIndex = 20;
  static constexpr uint32_t kIndexCount = 24;
  static constexpr uint32_t kLightmapNumber = 28;
  static constexpr uint32_t kOrigin = 48;       // float[3]: flare origin
  static constexpr uint32_t kVectorA = 60;      // float[3]: patch box corner, flare colour
  static constexpr uint32_t kVectorB = 72;      // float[3]: patch box corner
  static constexpr uint32_t kVectorC = 84;      // float[3]: face normal, flare normal
  static constexpr uint32_t kPatchWidth = 96;
  static constexpr uint32_t kPatchHeight = 100;
  static constexpr uint32_t kSubdivision = 104;  // float, 0 none
  static constexpr uint32_t kSize = 108;
};

// A map vertex; a DrawVertex is the same in host order with its colour shifted.
struct DrawVertex {
  static constexpr uint32_t kPosition = 0;         // float[3]
  static constexpr uint32_t kTexCoords = 12;       // float[2]
  static constexpr uint32_t kLightmapCoords = 20;  // float[2]
  static constexpr uint32_t kNormal = 28;          // float[3]
  static constexpr uint32_t kColor = 40;           // uint8[4]
  static constexpr uint32_t kSize = 44;
};

// One entry of the world's surface table.
struct SurfaceTableEntry {
  static constexpr uint32_t kViewStamp = 0;  // int32: the walk's stamp, one offer per view
  static constexpr uint32_t kShader = 4;     // ShaderRecord*
  static constexpr uint32_t kFogIndex = 8;   // int32: 0 no fog
  static constexpr uint32_t kData = 12;      // the kind record, or kSkippedFaceWord/kSkippedPatchWord
  static constexpr uint32_t kSize = 16;
};
inline constexpr uint32_t kSkippedFaceWord = 0x4fa944;   // image data: the kind of a face without geometry
inline constexpr uint32_t kSkippedPatchWord = 0x4fa948;  // image data: the kind of a patch without geometry

// The kind word at +0 of every surface record.
namespace surface_kind {
inline constexpr uint32_t kFace = 2, kGrid = 3, kTriangles = 4, kFlare = 8;
}

// A planar face: points, then indexes at kIndexOffset.
struct FaceSurface {
  static constexpr uint32_t kKind = 0;
  static constexpr uint32_t kPlane = 4;         // Plane
  static constexpr uint32_t kLightMasks = 24;   // uint32[2]: one per command list
  static constexpr uint32_t kPointCount = 32;   // at most 64
  static constexpr uint32_t kIndexCount = 36;
  static constexpr uint32_t kIndexOffset = 40;  // bytes from the record: 44 + 32 x points
  static constexpr uint32_t kPoints = 44;       // FacePoint[]
  static constexpr uint32_t kHeaderSize = 44;
};
struct FacePoint {
  static constexpr uint32_t kPosition = 0;         // float[3]
  static constexpr uint32_t kTexCoords = 12;       // float[2]
  static constexpr uint32_t kLightmapCoords = 20;  // float[2]
  static constexpr uint32_t kColor = 28;           // uint8[4]
  static constexpr uint32_t kSize = 32;
};

// A curved patch grid, points row by row.
struct GridSurface {
  static constexpr uint32_t kKind = 0;
  static constexpr uint32_t kLightMasks = 4;       // uint32[2]
  static constexpr uint32_t kMins = 12;            // float[3]
  static constexpr uint32_t kMaxs = 24;            // float[3]
  static constexpr uint32_t kCentre = 36;          // float[3]
  static constexpr uint32_t kRadius = 48;          // float
  static constexpr uint32_t kLodGroupCentre = 52;  // float[3]
  static constexpr uint32_t kLodGroupRadius = 64;  // float
  static constexpr uint32_t kEdgeShareState = 68;  // int32: 2 once shared
  static constexpr uint32_t kWidth = 72;
  static constexpr uint32_t kHeight = 76;
  static constexpr uint32_t kColumnErrors = 80;    // float*
  static constexpr uint32_t kRowErrors = 84;       // float*
  static constexpr uint32_t kPoints = 88;          // DrawVertex[width x height]
};

// A triangle soup: vertexes at +68, indexes after them.
struct TriangleSurface {
  static constexpr uint32_t kKind = 0;
  static constexpr uint32_t kLightMasks = 4;   // uint32[2]
  static constexpr uint32_t kMins = 12;        // float[3]
  static constexpr uint32_t kMaxs = 24;        // float[3]
  static constexpr uint32_t kCentre = 36;      // float[3]
  static constexpr uint32_t kRadius = 48;      // float: the whole diagonal
  static constexpr uint32_t kIndexCount = 52;
  static constexpr uint32_t kIndexes = 56;     // int32*
  static constexpr uint32_t kVertexCount = 60;
  static constexpr uint32_t kVertexes = 64;    // DrawVertex*
  static constexpr uint32_t kHeaderSize = 68;
};

// A flare.
struct FlareSurface {
  static constexpr uint32_t kKind = 0;
  static constexpr uint32_t kOrigin = 4;   // float[3]
  static constexpr uint32_t kNormal = 16;  // float[3]
  static constexpr uint32_t kColor = 28;   // float[3]
  static constexpr uint32_t kSize = 40;
};

// A node or leaf of the world tree (inner nodes have contents -1).
struct WorldNode {
  static constexpr uint32_t kContents = 0;     // int32: -1 an inner node
  static constexpr uint32_t kMarkStamp = 4;    // int32
  static constexpr uint32_t kMins = 8;         // float[3]
  static constexpr uint32_t kMaxs = 20;        // float[3]
  static constexpr uint32_t kParent = 32;      // WorldNode*, 0 for the root
  static constexpr uint32_t kPlane = 36;       // Plane*: inner nodes
  static constexpr uint32_t kChildren = 40;    // WorldNode*[2]: front, back
  static constexpr uint32_t kCluster = 48;     // leaves
  static constexpr uint32_t kArea = 52;
  static constexpr uint32_t kLights = 56;      // the leaf's light list
  static constexpr uint32_t kLightCount = 60;
  static constexpr uint32_t kLeafSurfaces = 64;  // SurfaceTableEntry**: first entry of the leaf-surface list
  static constexpr uint32_t kLeafSurfaceCount = 68;
  static constexpr uint32_t kSize = 72;
};

// A submodel (lump 13 records are 40 bytes).
struct Submodel {
  static constexpr uint32_t kMins = 0;           // float[3]
  static constexpr uint32_t kMaxs = 12;          // float[3]
  static constexpr uint32_t kFirstSurface = 24;  // SurfaceTableEntry*
  static constexpr uint32_t kSurfaceCount = 28;
  static constexpr uint32_t kSize = 32;
};

// A fog volume; record 0 is all zero (no fog).
struct FogVolume {
  static constexpr uint32_t kBrushNumber = 0;
  static constexpr uint32_t kMins = 4;               // float[3]
  static constexpr uint32_t kMaxs = 16;              // float[3]
  static constexpr uint32_t kColor = 28;             // uint8[4]
  static constexpr uint32_t kDepthScale = 32;        // float
  static constexpr uint32_t kShaderFogParameters = 36;  // uint32[9]
  static constexpr uint32_t kVisiblePlaneNormal = 72;   // float[3]
  static constexpr uint32_t kVisiblePlaneDistance = 84;  // float
  static constexpr uint32_t kHasVisiblePlane = 88;   // int32
  static constexpr uint32_t kSize = 92;
};

// The renderer's shared globals (kWorldPointer, kViewCounter the view stamp, kBackEndDataIndex the
// command list that selects a light-mask word, kFrontEndCounters, kCurrentSceneEntity …) are in
// engine/globals.h.

// Each unit's natives, in its own source file.
std::vector<DispatchEntry> renderer_world_load_entries();      // map file, lumps, lightmaps, visibility, lights
std::vector<DispatchEntry> renderer_world_surface_entries();   // surfaces, grids, tree, submodels, fogs
std::vector<DispatchEntry> renderer_world_walk_entries();      // queries, walk, inline and triangle models, gamma, overlays
std::vector<DispatchEntry> renderer_world_model_entries();     // skeletal and definition models, bone meshes
std::vector<DispatchEntry> renderer_world_entries();

}  // namespace recomp::engine
