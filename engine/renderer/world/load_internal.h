#pragma once
// What the level loader's files share: the world record's fields, the byte order conversions,
// level memory, and the report of a lump whose size or contents do not fit.
#include <cstdint>

#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/world/load.h"
#include "engine/renderer/world/world.h"
#include "engine/services.h"
#include "modules/framework/byteorder.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine::world_load {

inline constexpr uint32_t kWorld = WorldRecord::kAddress;

inline int32_t word(CpuContext& c, uint32_t address) { return static_cast<int32_t>(r32(c, address)); }

inline uint32_t little32(CpuContext& c, uint32_t value) {
  return call_c<uint32_t, fw::kToLittleEndian32<EngineFw>>(c, value);
}
inline int32_t little_word(CpuContext& c, uint32_t at) { return static_cast<int32_t>(little32(c, r32(c, at))); }
inline double little_float(CpuContext& c, uint32_t at) {
  return call_c<double, fw::kToLittleEndianFloat<EngineFw>>(c, r32(c, at));
}

inline uint32_t level_memory(CpuContext& c, uint32_t size) {
  return call_renderer_import<uint32_t>(c, renderer_import::kAllocateLevelMemory, size);
}

inline uint32_t lump_buffer(CpuContext& c, uint32_t lump) { return r32(c, lump + LumpData::kBuffer); }
inline int32_t lump_length(CpuContext& c, uint32_t lump) { return word(c, lump + LumpData::kLength); }

// A lump that does not fit its records, named by the map: the load is abandoned.
[[noreturn]] inline void lump_error(CpuContext& c, const char* routine, uint32_t format = kLumpSizeText) {
  renderer_error(c, routine, 1, format, kWorld + WorldRecord::kName);
}

// The same report on a mended path: a lump whose contents would lead outside an array.
[[noreturn]] inline void damaged_lump(CpuContext& c, const char* routine, const char* what) {
  note_mended(routine, what);
  lump_error(c, routine);
}

// The lightmap lump, inside LoadLevelGeometry: `name` (64 bytes), `image` (128 x 128 RGBA) and
// `rgb` (3 floats) are the driver's frame.
void load_lightmaps(CpuContext& c, uint32_t lump, uint32_t name, uint32_t image, uint32_t rgb);

}  // namespace recomp::engine::world_load
