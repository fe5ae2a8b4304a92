#pragma once
// What the scene folder's files share: the renderer's print and error services through its import
// copy, console variables read through their pointer cells, and the current frame record.
#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdint>

#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/scene/scene.h"
#include "modules/crt/profile.h"
#include "modules/framework/module.h"
#include "runtime/src/cpu/abi.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine::scene {

// ReportError through the import copy; it does not come back.
inline int32_t word(CpuContext& c, uint32_t address) { return static_cast<int32_t>(r32(c, address)); }

// The console variable whose pointer lies in `cell`.
inline uint32_t variable_of(CpuContext& c, uint32_t cell) { return r32(c, cell); }
inline int32_t variable_integer(CpuContext& c, uint32_t cell) {
  return word(c, variable_of(c, cell) + ConsoleVariable::kInteger);
}

inline double ldd(const CpuContext& c, uint32_t a) { return std::bit_cast<double>(r64(c, a)); }

inline bool registered(CpuContext& c) { return r32(c, kRendererRegistered) != 0; }

// The record the front end fills.
inline uint32_t current_frame(CpuContext& c) { return r32(c, kBackEndData + 4 * r32(c, kBackEndDataIndex)); }

inline void copy(CpuContext& c, uint32_t to, uint32_t from, uint32_t size) {
  const uint8_t* s = guest_span(c, from, size);
  uint8_t* d = guest_span(c, to, size);
  std::memmove(d, s, size);
}

}  // namespace recomp::engine::scene
