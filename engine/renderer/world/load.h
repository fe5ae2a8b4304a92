#pragma once
// Loading a level's map file into the world record: the header and the lump reads, the shader
// entries and planes, the lightmaps with the lighting colour shift, the visibility rows (the
// lump's or the collision map's), the light grid and the map lights with their leaf lists. The
// surface, tree, submodel and fog lumps go to their own loaders.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// The map file's header: little-endian, version 12, twenty lumps.
struct MapHeader {
  static constexpr uint32_t kIdent = 0;    // not tested
  static constexpr uint32_t kVersion = 4;  // int32
  static constexpr uint32_t kLumps = 12;   // LumpEntry[20]
  static constexpr uint32_t kSize = 172;
  static constexpr uint32_t kWords = 43;
  static constexpr int32_t kExpectedVersion = 12;
  static constexpr uint32_t kLumpCount = 20;
};

// Where a lump lies in the file, in bytes from its start; length 0 is an empty lump.
struct LumpEntry {
  static constexpr uint32_t kOffset = 0;
  static constexpr uint32_t kLength = 4;
  static constexpr uint32_t kSize = 8;
};

// A lump read into file-data memory, as the loaders are handed it.
struct LumpData {
  static constexpr uint32_t kBuffer = 0;  // 0 when none
  static constexpr uint32_t kLength = 4;  // int32, bytes
  static constexpr uint32_t kSize = 8;
};

// The lumps by number (6, 14 and 19 are not read here).
namespace map_lump {
inline constexpr uint32_t kShaders = 0, kPlanes = 1, kLightmaps = 2, kSurfaces = 3, kVertexes = 4, kIndexes = 5,
                          kLeafSurfaces = 7, kLeaves = 8, kNodes = 9, kBrushSides = 10, kBrushes = 11, kFogs = 12,
                          kSubmodels = 13, kVisibility = 15, kLightGrid = 16, kLights = 17, kLeafLights = 18;
}

// Lightmaps: 128 x 128 RGB in the file, RGBA images, at most kLightmapLimit of them.
inline constexpr uint32_t kLightmapSide = 128;
inline constexpr uint32_t kLightmapFileBytes = kLightmapSide * kLightmapSide * 3;  // 49,152
inline constexpr uint32_t kLightmapImageBytes = kLightmapSide * kLightmapSide * 4;
inline constexpr int32_t kLightmapLimit = 256;  // slots of kLightmapImages

// A point of the light grid: two RGB colours and two further bytes.
struct LightGridPoint {
  static constexpr uint32_t kFirstColor = 0;   // uint8[3]
  static constexpr uint32_t kSecondColor = 3;  // uint8[3]
  static constexpr uint32_t kSize = 8;
};

// A light of the map lump, 56 bytes.
struct MapLightRecord {
  static constexpr uint32_t kOrigin = 0;     // float[3]
  static constexpr uint32_t kColor = 12;     // float[3]
  static constexpr uint32_t kIntensity = 24;  // float
  static constexpr uint32_t kLeaf = 28;      // int32, counted from the first leaf
  static constexpr uint32_t kWordA = 32;
  static constexpr uint32_t kWordB = 36;
  static constexpr uint32_t kVector = 40;    // float[3]
  static constexpr uint32_t kValue = 52;     // float
  static constexpr uint32_t kSize = 56;
};

// A light as the scene lighting reads it (kMapLights, engine/globals.h).
struct MapLight {
  static constexpr uint32_t kOrigin = 0;      // float[3]
  static constexpr uint32_t kColor = 12;      // float[3]
  static constexpr uint32_t kIntensity = 24;  // float
  static constexpr uint32_t kLeaf = 28;       // WorldNode*
  static constexpr uint32_t kWordA = 32;
  static constexpr uint32_t kWordB = 36;
  static constexpr uint32_t kValue = 40;      // float
  static constexpr uint32_t kVector = 44;     // float[3]
  static constexpr uint32_t kFrameStamp = 56;  // the scene lighting's, never written here
  static constexpr uint32_t kSize = 60;
};
inline constexpr int32_t kMapLightLimit = 1532;

// The light grid's cells: 192 x 192 x 320 units.
inline constexpr float kLightGridCell[3] = {192.0f, 192.0f, 320.0f};

uint32_t SetExternalVisData(CpuContext& c, uint32_t rows);
void LoadMapLights(CpuContext& c, uint32_t lump);
void LoadLeafLightLists(CpuContext& c, uint32_t lump);
void LoadLightGrid(CpuContext& c, uint32_t lump);
void ReadLump(CpuContext& c, int32_t handle, uint32_t entry, uint32_t data);
void FreeLump(CpuContext& c, uint32_t data);
void LoadLevelGeometry(CpuContext& c, uint32_t name);
void HsvToRgb(CpuContext& c, float hue, float saturation, float value, uint32_t out);
void ShiftLightingColor(CpuContext& c, uint32_t in, uint32_t out);
void LoadVisibility(CpuContext& c, uint32_t lump);

inline constexpr DispatchEntry kSetExternalVisData = c_entry<0x4830b0, &SetExternalVisData>;  // export +0x20
inline constexpr DispatchEntry kLoadMapLights = c_entry<0x4830c0, &LoadMapLights>;
inline constexpr DispatchEntry kLoadLeafLightLists = c_entry<0x483220, &LoadLeafLightLists>;
inline constexpr DispatchEntry kLoadLightGrid = c_entry<0x4839c0, &LoadLightGrid>;
inline constexpr DispatchEntry kReadLump = c_entry<0x483c50, &ReadLump>;
inline constexpr DispatchEntry kFreeLump = c_entry<0x483cc0, &FreeLump>;
inline constexpr DispatchEntry kLoadLevelGeometry = c_entry<0x483cf0, &LoadLevelGeometry>;  // export +0x24
inline constexpr DispatchEntry kHsvToRgb = c_entry<0x4845f0, &HsvToRgb>;
inline constexpr DispatchEntry kShiftLightingColor = c_entry<0x484720, &ShiftLightingColor>;
inline constexpr DispatchEntry kLoadVisibility = c_entry<0x4847c0, &LoadVisibility>;

}  // namespace recomp::engine
