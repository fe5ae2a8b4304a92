#pragma once
// What the surface unit's files share: the world record the loaders fill, the byte order of the
// map's words, level memory and the level errors.
#include <cstdint>

#include "engine/core/variables/console_variable.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/world/surfaces.h"
#include "engine/services.h"
#include "modules/framework/byteorder.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine::world_surfaces {

// The loaders fill the record in place; WorldPointer is published only once the load is whole.
inline constexpr uint32_t kWorld = WorldRecord::kAddress;

inline int32_t little32(CpuContext& c, uint32_t word) {
  return static_cast<int32_t>(call_c<uint32_t, fw::kToLittleEndian32<EngineFw>>(c, word));
}
inline int32_t read_little32(CpuContext& c, uint32_t at) { return little32(c, r32(c, at)); }
inline double read_little_float(CpuContext& c, uint32_t at) {
  return call_c<double, fw::kToLittleEndianFloat<EngineFw>>(c, r32(c, at));
}

inline int32_t world_int(CpuContext& c, uint32_t field) { return static_cast<int32_t>(r32(c, kWorld + field)); }
inline uint32_t world_word(CpuContext& c, uint32_t field) { return r32(c, kWorld + field); }

inline uint32_t level_memory(CpuContext& c, uint32_t size) {
  return call_renderer_import<uint32_t>(c, renderer_import::kAllocateLevelMemory, size);
}

inline int32_t variable_integer(CpuContext& c, uint32_t cell) {
  return static_cast<int32_t>(r32(c, r32(c, cell) + ConsoleVariable::kInteger));
}
inline double variable_float(CpuContext& c, uint32_t cell) { return ldf(c, r32(c, cell) + ConsoleVariable::kFloat); }

inline uint32_t lump_bytes(CpuContext& c, uint32_t lump) { return r32(c, lump + LumpData::kBuffer); }
inline uint32_t lump_length(CpuContext& c, uint32_t lump) { return r32(c, lump + LumpData::kLength); }

// A lump whose length is not whole records: the shared lump text with the map's name.
[[noreturn]] inline void lump_error(CpuContext& c, const char* routine) {
  renderer_error(c, routine, 1, kLumpSizeText, kWorld);
}

// Data the format leaves unchecked that would send a loader outside its arrays: refused as a
// damaged lump, so that nothing is read or written past them.
[[noreturn]] inline void refuse_damaged(CpuContext& c, const char* routine, const char* what) {
  note_mended(routine, what);
  lump_error(c, routine);
}

// Whether `count` records from `first` lie inside an array of `total`, in wide arithmetic.
inline bool run_inside(int64_t first, int64_t count, int64_t total) {
  return first >= 0 && count >= 0 && first + count <= total;
}

// A float as the guest stores it: the double rounded once.
inline double as_float(double v) { return static_cast<double>(static_cast<float>(v)); }

}  // namespace recomp::engine::world_surfaces
