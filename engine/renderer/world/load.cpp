// The level's map file: the header, the lump reads in their fixed order, the shader entries and
// planes, and the hand-over of every other lump to its loader.
#include <cstring>

#include "engine/renderer/world/load_internal.h"
#include "engine/utilities/maths/maths.h"
#include "engine/utilities/paths/paths.h"
#include "modules/framework/math.h"
#include "modules/framework/module.h"
#include "modules/framework/text.h"

namespace recomp::engine {

namespace world_load {
namespace {

// LoadLevelGeometry's frame: 65,840 bytes, as the guest's stack probe reserved.
namespace frame {
inline constexpr uint32_t kHandle = 0;
inline constexpr uint32_t kFirst = 4;    // LumpData
inline constexpr uint32_t kSecond = 12;  // LumpData
inline constexpr uint32_t kThird = 20;   // LumpData
inline constexpr uint32_t kHeader = 28;  // MapHeader
inline constexpr uint32_t kRgb = kHeader + MapHeader::kSize;  // float[3]: a false-colour texel
inline constexpr uint32_t kName = kRgb + 12;                  // char[64]: a lightmap's image name
inline constexpr uint32_t kImage = kName + 64;                // 128 x 128 RGBA
inline constexpr uint32_t kSize = 65840;
static_assert(kImage + kLightmapImageBytes <= kSize);
}  // namespace frame

// The lumps read here, in the order of their reads.
constexpr uint32_t kReadLumps[] = {map_lump::kShaders,   map_lump::kPlanes,       map_lump::kLightmaps,
                                   map_lump::kSurfaces,  map_lump::kVertexes,     map_lump::kIndexes,
                                   map_lump::kLeafSurfaces, map_lump::kLeaves,    map_lump::kNodes,
                                   map_lump::kBrushSides, map_lump::kBrushes,     map_lump::kFogs,
                                   map_lump::kSubmodels, map_lump::kVisibility,   map_lump::kLightGrid,
                                   map_lump::kLights,    map_lump::kLeafLights};

uint32_t lump_entry(uint32_t header, uint32_t lump) { return header + MapHeader::kLumps + LumpEntry::kSize * lump; }

// ReadLump's steps; lumps 0 to 3 are read by the same steps written out in the driver.
void read_lump(CpuContext& c, int32_t handle, uint32_t entry, uint32_t data) {
  const int32_t length = word(c, entry + LumpEntry::kLength);
  w32(c, data + LumpData::kBuffer, 0);
  w32(c, data + LumpData::kLength, static_cast<uint32_t>(length));
  if (length == 0) return;
  const uint32_t buffer =
      call_renderer_import<uint32_t>(c, renderer_import::kAllocateFileMemory, static_cast<uint32_t>(length));
  w32(c, data + LumpData::kBuffer, buffer);
  if (call_renderer_import<int32_t>(c, renderer_import::kSeekFile, handle, r32(c, entry + LumpEntry::kOffset), 2) != 0)
    report_error(c, "ReadLump", 1, kLumpSeekFailedText);
  call_renderer_import<int32_t>(c, renderer_import::kReadFromFile, buffer, length, handle);
}

// FreeLump's steps, which the driver also writes out for lumps 0 to 2 and the vertex and index lumps.
void release(CpuContext& c, uint32_t data) {
  const uint32_t buffer = r32(c, data + LumpData::kBuffer);
  if (buffer == 0) return;
  call_renderer_import(c, renderer_import::kFreeFileMemory, buffer);
  w32(c, data + LumpData::kBuffer, 0);
  w32(c, data + LumpData::kLength, 0);
}

// The map's lumps must lie inside the file: the engine read whatever a seek past the end or a
// negative length gave, into a buffer of a wrapped size. Checked before anything is allocated;
// an empty lump is never read, so its offset does not matter.
void check_lump_positions(CpuContext& c, uint32_t header, int32_t file_length) {
  for (uint32_t lump : kReadLumps) {
    const uint32_t entry = lump_entry(header, lump);
    const int64_t offset = word(c, entry + LumpEntry::kOffset);
    const int64_t length = word(c, entry + LumpEntry::kLength);
    if (length == 0) continue;
    if (offset < 0 || length < 0 || offset + length > file_length)
      damaged_lump(c, "LoadLevelGeometry", "a lump lies outside the map file; level refused");
  }
}

// Lump 0: the shader entries, copied byte for byte.
void load_shader_entries(CpuContext& c, uint32_t lump) {
  const auto length = static_cast<uint32_t>(lump_length(c, lump));
  if (length % ShaderEntry::kSize != 0) lump_error(c, "LoadLevelGeometry");
  const uint32_t count = length / ShaderEntry::kSize;
  const uint32_t bytes = count * ShaderEntry::kSize;
  const uint32_t array = level_memory(c, bytes);
  if (bytes != 0) std::memcpy(guest_span(c, array, bytes), guest_span(c, lump_buffer(c, lump), bytes), bytes);
  w32(c, kWorld + WorldRecord::kShaderEntryCount, count);
  w32(c, kWorld + WorldRecord::kShaderEntries, array);
  if (r32(c, kHostIsBigEndian) != 0)
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t entry = array + ShaderEntry::kSize * i;
      w32(c, entry + ShaderEntry::kSurfaceFlags, little32(c, r32(c, entry + ShaderEntry::kSurfaceFlags)));
      w32(c, entry + ShaderEntry::kContents, little32(c, r32(c, entry + ShaderEntry::kContents)));
    }
}

// Lump 1: the planes, with room for twice as many.
void load_planes(CpuContext& c, uint32_t lump) {
  const auto length = static_cast<uint32_t>(lump_length(c, lump));
  if ((length & 15) != 0) lump_error(c, "LoadLevelGeometry");
  const uint32_t count = length >> 4;
  const uint32_t array = level_memory(c, count * 2 * Plane::kSize);
  w32(c, kWorld + WorldRecord::kPlanes, array);
  w32(c, kWorld + WorldRecord::kPlaneCount, count);
  const uint32_t buffer = lump_buffer(c, lump);
  const double zero = ldf(c, kFloatZero);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t in = buffer + kMapPlaneSize * i;
    const uint32_t out = array + Plane::kSize * i;
    uint32_t sign_bits = 0;
    for (uint32_t j = 0; j < 3; ++j) {
      stf(c, out + Plane::kNormal + 4 * j, little_float(c, in + 4 * j));
      // Not a number sets the bit: the unordered compare leaves C0 set, as "below" does.
      const x87::Order order = x87::cmp(ldf(c, out + Plane::kNormal + 4 * j), zero);
      if (order == x87::Order::Less || order == x87::Order::Unordered) sign_bits |= 1u << j;
    }
    stf(c, out + Plane::kDist, little_float(c, in + 12));
    const uint32_t type = call_c<uint32_t, kClassifyPlaneNormal>(c, out) & 0xff;
    w8(c, out + Plane::kType, static_cast<uint8_t>(type));
    w8(c, out + Plane::kSignBits, static_cast<uint8_t>(sign_bits));
  }
}

}  // namespace
}  // namespace world_load

uint32_t SetExternalVisData(CpuContext& c, uint32_t rows) {
  w32(c, kExternalVisData, rows);
  return rows;
}

void ReadLump(CpuContext& c, int32_t handle, uint32_t entry, uint32_t data) {
  world_load::read_lump(c, handle, entry, data);
}

void FreeLump(CpuContext& c, uint32_t data) { world_load::release(c, data); }

void LoadLevelGeometry(CpuContext& c, uint32_t name) {
  using namespace world_load;
  Local locals(c, frame::kSize);
  const uint32_t base = locals.address();
  const uint32_t first = base + frame::kFirst, second = base + frame::kSecond, third = base + frame::kThird;
  const uint32_t header = base + frame::kHeader;

  stf(c, kGlobalLightDirection + 0, 0.45f);
  stf(c, kGlobalLightDirection + 4, 0.3f);
  stf(c, kGlobalLightDirection + 8, 0.9f);
  call_c<double, fw::kVec3MakeUnit<EngineFw>>(c, kGlobalLightDirection);
  w32(c, kWorldMapLoaded, 1);

  const int32_t file_length =
      call_renderer_import<int32_t>(c, renderer_import::kOpenFileForRead, name, base + frame::kHandle, 1, 1);
  if (file_length <= 0) renderer_error(c, "LoadLevelGeometry", 1, kMapOpenFailedFormat, name);
  const auto handle = static_cast<int32_t>(r32(c, base + frame::kHandle));
  // A file shorter than the header leaves the rest of it zero, not the stack's old words.
  std::memset(guest_span(c, header, MapHeader::kSize), 0, MapHeader::kSize);
  call_renderer_import<int32_t>(c, renderer_import::kReadFromFile, header, MapHeader::kSize, handle);
  if (r32(c, kHostIsBigEndian) != 0)
    for (uint32_t k = 0; k < MapHeader::kWords; ++k) w32(c, header + 4 * k, little32(c, r32(c, header + 4 * k)));

  std::memset(guest_span(c, kWorld, WorldRecord::kSize), 0, WorldRecord::kSize);
  w32(c, kWorldPointer, 0);
  const uint32_t world_name = kWorld + WorldRecord::kName, base_name = kWorld + WorldRecord::kBaseName;
  call_c<void, fw::kCopyStringBounded<EngineFw>>(c, world_name, name, 64);
  call_c<void, fw::kCopyStringBounded<EngineFw>>(c, base_name, call_c<uint32_t, kFileNameAfterPath>(c, world_name),
                                                 64);
  call_c<void, fw::kCopyNameWithoutExtension<EnginePaths>>(c, base_name, base_name);
  w32(c, kLoadClearedWord, 0);
  w32(c, kDrawSurfaceCount, 0);
  w32(c, kLightmapCount, 0);

  const int32_t version = word(c, header + MapHeader::kVersion);
  if (version != MapHeader::kExpectedVersion)
    renderer_error(c, "LoadLevelGeometry", 1, kMapVersionFormat, name, version, MapHeader::kExpectedVersion);
  check_lump_positions(c, header, file_length);

  auto entry = [&](uint32_t lump) { return lump_entry(header, lump); };
  read_lump(c, handle, entry(map_lump::kShaders), first);
  load_shader_entries(c, first);
  release(c, first);
  read_lump(c, handle, entry(map_lump::kPlanes), first);
  load_planes(c, first);
  release(c, first);
  // LightmapImages has 256 slots; the engine wrote past them for a lump holding more.
  if (static_cast<uint32_t>(word(c, entry(map_lump::kLightmaps) + LumpEntry::kLength)) / kLightmapFileBytes >
      static_cast<uint32_t>(kLightmapLimit))
    damaged_lump(c, "LoadLevelGeometry", "more than 256 lightmaps; level refused");
  read_lump(c, handle, entry(map_lump::kLightmaps), first);
  load_lightmaps(c, first, base + frame::kName, base + frame::kImage, base + frame::kRgb);
  release(c, first);

  read_lump(c, handle, entry(map_lump::kSurfaces), first);
  call_c<void, kReadLump>(c, handle, entry(map_lump::kVertexes), second);
  call_c<void, kReadLump>(c, handle, entry(map_lump::kIndexes), third);
  call_c(c, service::kLoadWorldSurfaces, first, second, third);
  release(c, third);
  release(c, second);
  call_c<void, kFreeLump>(c, first);

  call_c<void, kReadLump>(c, handle, entry(map_lump::kLeafSurfaces), first);
  call_c(c, service::kLoadLeafSurfaceList, first);
  call_c<void, kFreeLump>(c, first);

  call_c<void, kReadLump>(c, handle, entry(map_lump::kLeaves), second);
  call_c<void, kReadLump>(c, handle, entry(map_lump::kNodes), first);
  call_c(c, service::kLoadNodesAndLeaves, first, second);
  call_c<void, kFreeLump>(c, first);
  call_c<void, kFreeLump>(c, second);

  call_c<void, kReadLump>(c, handle, entry(map_lump::kBrushSides), third);
  call_c<void, kReadLump>(c, handle, entry(map_lump::kBrushes), second);
  call_c<void, kReadLump>(c, handle, entry(map_lump::kFogs), first);
  call_c(c, service::kLoadFogVolumes, first, second, third);
  call_c<void, kFreeLump>(c, first);
  call_c<void, kFreeLump>(c, second);
  call_c<void, kFreeLump>(c, third);

  call_c<void, kReadLump>(c, handle, entry(map_lump::kSubmodels), first);
  call_c(c, service::kLoadSubmodels, first);
  // No submodel, no submodel array: the light grid then has no bounds to read (see LoadLightGrid).
  if (lump_length(c, first) == 0) w32(c, kWorld + WorldRecord::kSubmodels, 0);
  call_c<void, kFreeLump>(c, first);

  call_c<void, kReadLump>(c, handle, entry(map_lump::kVisibility), first);
  call_c<void, kLoadVisibility>(c, first);
  call_c<void, kFreeLump>(c, first);
  call_c<void, kReadLump>(c, handle, entry(map_lump::kLightGrid), first);
  call_c<void, kLoadLightGrid>(c, first);
  call_c<void, kFreeLump>(c, first);
  call_c<void, kReadLump>(c, handle, entry(map_lump::kLights), first);
  call_c<void, kLoadMapLights>(c, first);
  call_c<void, kFreeLump>(c, first);
  call_c<void, kReadLump>(c, handle, entry(map_lump::kLeafLights), first);
  call_c<void, kLoadLeafLightLists>(c, first);
  call_c<void, kFreeLump>(c, first);

  w32(c, kWorldPointer, kWorld);
  call_c(c, service::kParseWorldKeyValues);
  call_renderer_import(c, renderer_import::kCloseFile, handle);
}

std::vector<DispatchEntry> renderer_world_load_entries() {
  return {kSetExternalVisData, kLoadMapLights, kLoadLeafLightLists, kLoadLightGrid, kReadLump,
          kFreeLump,           kLoadLevelGeometry, kHsvToRgb,          kShiftLightingColor, kLoadVisibility};
}

}  // namespace recomp::engine
