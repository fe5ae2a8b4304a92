// Compiled by the build's compile-failure checks: each ABI_CASE must fail to compile, the
// control (no ABI_CASE) must compile.
#include "runtime/src/cpu/abi.h"

namespace recomp {

uint32_t two_args(CpuContext&, uint32_t a, uint32_t b) { return a + b; }

#if ABI_CASE == 1
// Pop count that doesn't match the parameters.
constexpr DispatchEntry kWrong = std_entry<0x401000, &two_args, 4>;
#elif ABI_CASE == 2
// Direct call of an address that an override replaces.
constexpr DispatchEntry kOverridden = std_entry<0x42E850, &two_args, 8>;
void caller(CpuContext& c) { call_std<uint32_t, kOverridden>(c, 1u, 2u); }
#elif ABI_CASE == 3
// Host pointers are never guest arguments.
void caller(CpuContext& c) { call_std(c, 0x401000u, &c); }
#else
constexpr DispatchEntry kRight = std_entry<0x401000, &two_args, 8>;
void caller(CpuContext& c) { call_std<uint32_t, kRight>(c, 1u, 2u); }
#endif

}  // namespace recomp
