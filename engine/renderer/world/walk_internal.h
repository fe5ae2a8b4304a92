#pragma once
// What the world walk's files share: console variables through their pointer cells, the front
// end's counters, and the view tests, which are reached through the dispatcher at their
// addresses as the guest's calls are.
#include <bit>
#include <cstdint>

#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/renderer/scene/scene.h"
#include "engine/renderer/view/view.h"
#include "engine/renderer/world/walk.h"
#include "runtime/src/cpu/abi.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine::walk {

inline int32_t word(const CpuContext& c, uint32_t address) { return static_cast<int32_t>(r32(c, address)); }
inline int32_t variable_integer(const CpuContext& c, uint32_t cell) {
  return word(c, r32(c, cell) + ConsoleVariable::kInteger);
}
inline double variable_float(const CpuContext& c, uint32_t cell) { return ldf(c, r32(c, cell) + ConsoleVariable::kFloat); }
inline double ldd(const CpuContext& c, uint32_t a) { return std::bit_cast<double>(r64(c, a)); }
inline float as_float(const CpuContext& c, uint32_t a) { return std::bit_cast<float>(r32(c, a)); }

// A counter word grows by one, wrapping.
inline void count(CpuContext& c, uint32_t counter) { w32(c, counter, r32(c, counter) + 1); }

inline int32_t test_box(CpuContext& c, uint32_t bounds) {
  return call_c<int32_t>(c, kTestSurfaceAgainstView.address, bounds);
}
inline int32_t test_local_sphere(CpuContext& c, uint32_t centre, float radius) {
  return call_c<int32_t>(c, kTestBoundsAgainstView.address, centre, radius);
}
inline int32_t test_world_sphere(CpuContext& c, uint32_t centre, float radius) {
  return call_c<int32_t>(c, kTestSphereAgainstView.address, centre, radius);
}

// Scene light i's bit; the shift counts modulo 32 as the processor's does.
inline uint32_t light_bit(int32_t i) { return 1u << (static_cast<uint32_t>(i) & 31); }
inline uint32_t scene_light(const CpuContext& c, int32_t i) {
  return r32(c, kSceneLightArray) + SceneLight::kSize * static_cast<uint32_t>(i);
}

}  // namespace recomp::engine::walk
