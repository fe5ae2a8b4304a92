#pragma once
// What the effect-texture sources share: guest numbers, random draws, vectors and pointer lists.
#include <cstdint>

#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "modules/crt/api.h"
#include "runtime/src/cpu/abi.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine::effect {

using Crt = crt::api<crt::EngineCrt>;
using fw::ObjectArray;

// The engine image's constants as the effect code uses them.
inline constexpr uint32_t kRandScale = kRandomPhaseScale;  // float: rand() to 0..1
inline constexpr uint32_t kHalf = kFloatHalf;            // float: the bend fraction, the half of dt^2
inline constexpr uint32_t kPixelOffset = kRoundingAddend;  // double: added before rasterising; a re-aim's offset

// The C runtime's _ftol as the code keeps it: the low word of the 64-bit truncation.
inline int32_t ftol(const CpuContext& c, double v) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x87_truncate_to_int64(c, v))));
}

// rand() scaled to 0..1 by the image's factor.
inline double rand_unit(CpuContext& c) { return Crt::rand(c) * ldf(c, kRandScale); }

// A double as a float word holds it.
inline double as_float(double v) { return static_cast<double>(static_cast<float>(v)); }

struct Vec3 {
  double x, y, z;
};

inline Vec3 load_vec(const CpuContext& c, uint32_t at) { return {ldf(c, at), ldf(c, at + 4), ldf(c, at + 8)}; }
inline void store_vec(CpuContext& c, uint32_t at, const Vec3& v) {
  stf(c, at, v.x);
  stf(c, at + 4, v.y);
  stf(c, at + 8, v.z);
}
// A three-float argument built in the argument area.
inline InSlot<12> vec_arg(const Vec3& v) {
  return InSlot<12>{[v](CpuContext& c, uint32_t at) { store_vec(c, at, v); }};
}

inline int32_t count_of(const CpuContext& c, uint32_t array) {
  return static_cast<int32_t>(r32(c, array + ObjectArray::kCount));
}
// Entry index (1-based) of a pointer list.
inline uint32_t entry_at(const CpuContext& c, uint32_t array, int32_t index) {
  return r32(c, r32(c, array + ObjectArray::kElements) + 4 * static_cast<uint32_t>(index - 1));
}

// Appends a pointer: storage of 10 entries first, then twice the capacity when full.
inline void append_pointer(CpuContext& c, uint32_t array, uint32_t value) {
  const auto capacity = static_cast<int32_t>(r32(c, array + ObjectArray::kCapacity));
  if (r32(c, array + ObjectArray::kElements) == 0)
    call_this<void, fw::kGrowPointers<EngineFw>>(c, array, ObjectArray::kFirstCapacity);
  else if (count_of(c, array) == capacity)
    call_this<void, fw::kGrowPointers<EngineFw>>(c, array, 2 * capacity);
  const int32_t count = count_of(c, array);
  w32(c, r32(c, array + ObjectArray::kElements) + 4 * static_cast<uint32_t>(count), value);
  w32(c, array + ObjectArray::kCount, static_cast<uint32_t>(count + 1));
}

}  // namespace recomp::engine::effect
