#pragma once
// What the batch files share: the buffer's fields by address, the GL enum values they pass and
// the back end's state that they read.
#include <cstdint>

#include "engine/globals.h"
#include "engine/renderer/backend/backend.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/view/records.h"
#include "runtime/src/cpu/abi.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine::batches {

using TB = TessellationBuffer;

inline constexpr uint32_t tess(uint32_t field) { return TB::at(field); }
inline int32_t tess_int(CpuContext& c, uint32_t field) { return static_cast<int32_t>(r32(c, tess(field))); }
inline void set_tess(CpuContext& c, uint32_t field, int32_t value) {
  w32(c, tess(field), static_cast<uint32_t>(value));
}

inline constexpr uint32_t position(int32_t i) { return tess(TB::kPositions) + 16 * static_cast<uint32_t>(i); }
inline constexpr uint32_t index_slot(int32_t i) { return tess(TB::kIndexes) + 4 * static_cast<uint32_t>(i); }

// The integer of the console variable whose pointer lies at `pointer`.
inline int32_t variable_integer(CpuContext& c, uint32_t pointer) {
  return static_cast<int32_t>(r32(c, r32(c, pointer) + 32));
}

// The back end's state.
inline constexpr uint32_t kBackEndView = kBackEndStateRecord + BackEndState::kViewParameters;
inline constexpr uint32_t kViewGlobalFog = kBackEndView + ViewRecord::kGlFog;
inline constexpr uint32_t kViewGlobalFogOnSky = kBackEndView + ViewRecord::kExtraPlanes;
inline constexpr uint32_t kView2D = kBackEndStateRecord + BackEndState::kProjection2D;
inline constexpr uint32_t kBackEndCounters = kBackEndStateRecord + BackEndState::kSurfaceCount;
inline constexpr uint32_t kBackEndEntity = kBackEndStateRecord + BackEndState::kCurrentEntity;
inline constexpr uint32_t kSceneFlags = kSceneDefinition + SceneDefinition::kFlags;
inline constexpr uint32_t kForcedStateBits = kGlStateCacheRecord + GlStateCache::kForcedBits;
inline constexpr uint32_t kCurrentTextureUnit = kGlStateCacheRecord + GlStateCache::kCurrentUnit;

namespace gl {
inline constexpr uint32_t kLines = 1;
inline constexpr uint32_t kTriangles = 4;
inline constexpr uint32_t kTriangleStrip = 5;
inline constexpr uint32_t kTexture2D = 0x0de1;
inline constexpr uint32_t kUnsignedInt = 0x1405;
inline constexpr uint32_t kFloat = 0x1406;
inline constexpr uint32_t kColorArray = 0x8076;
inline constexpr uint32_t kTextureCoordArray = 0x8078;
inline constexpr uint32_t kTexture0 = 0x84c0;
inline constexpr uint32_t kTexture1 = 0x84c1;
}  // namespace gl

// The C runtime's float-to-integer conversion: truncated to 64 bits, the low 32 kept.
inline int32_t truncate(const CpuContext& c, double v) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x87_truncate_to_int64(c, v))));
}

// Draws `count` indexes at `indexes` the way the primitive-mode variable says.
void draw_indexes(CpuContext& c, int32_t count, uint32_t indexes);

}  // namespace recomp::engine::batches
