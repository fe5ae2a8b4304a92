#pragma once
// Small routines beside the network code: the seeded generator of simulated packet loss, the
// clamp of input-command movement to a signed byte, and the packing of colour components.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

int32_t NextRandom(CpuContext& c, uint32_t seed);
double RandomFraction(CpuContext& c, uint32_t seed);
// Changes only AL.
void ClampToSignedByte(CpuContext& c, int32_t value);
// The components as they lie on the stack, 32-bit floats.
uint32_t PackColorBytes3(CpuContext& c, float r, float g, float b);
uint32_t PackColorBytes4(CpuContext& c, float r, float g, float b, float a);

inline constexpr DispatchEntry kNextRandom = c_entry<0x43bb80, &NextRandom>;
inline constexpr DispatchEntry kRandomFraction = c_entry<0x43bba0, &RandomFraction>;
inline constexpr DispatchEntry kClampToSignedByte = c_entry<0x43bbd0, &ClampToSignedByte>;
inline constexpr DispatchEntry kPackColorBytes4 = c_entry<0x43bc30, &PackColorBytes4>;  // PackFloatColor

// Without an address of its own: only natives call it, and it makes no entry.
inline constexpr DispatchEntry kPackColorBytes3 = c_entry<0, &PackColorBytes3>;

std::vector<DispatchEntry> random_entries();

}  // namespace recomp::engine
