#pragma once
// What the image files share: the engine services through the renderer's import copy, the
// settings they read and the GL state cache words they touch.
#include <cstdint>

#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/renderer/interface.h"
#include "modules/crt/profile.h"
#include "modules/framework/module.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine::images {

// The state cache's bound texture per unit (its first words), -1 forces the next bind.
inline constexpr uint32_t kBoundTextureUnit0 = kGlStateCacheRecord;

inline constexpr uint32_t kGlTexture2D = 0xde1;

inline int32_t variable_integer(const CpuContext& c, uint32_t pointer_cell) {
  return static_cast<int32_t>(r32(c, r32(c, pointer_cell) + ConsoleVariable::kInteger));
}
inline double variable_float(const CpuContext& c, uint32_t pointer_cell) {
  return ldf(c, r32(c, pointer_cell) + ConsoleVariable::kFloat);
}
inline int32_t config_word(const CpuContext& c, uint32_t field) {
  return static_cast<int32_t>(r32(c, kRenderConfigRecord + field));
}

// Unlinks a record from its chain, deletes its texture and clears it.
void free_image_record(CpuContext& c, uint32_t record);
// The first record of the name's chain whose name equals it byte for byte, or 0.
uint32_t find_registered(CpuContext& c, uint32_t name);

}  // namespace recomp::engine::images
