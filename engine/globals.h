#pragma once
// The engine module's globals, one line each, sorted by address, with the type they hold.
#include <cstdint>

namespace recomp::engine {

inline constexpr uint32_t kClassRootRecord = 0x504210;     // ClassRecord (44 bytes): ClassRoot's
inline constexpr uint32_t kClassRootGuard = 0x50423c;      // uint8: bit 0 once ClassRoot's record is destroyed
inline constexpr uint32_t kClassRegistryHead = 0x504248;   // ClassRecord*: the registry's head, 0 at first
inline constexpr uint32_t kClassRootResponses = 0x504250;  // ResponseTable: ClassRoot's (its end pair)

}  // namespace recomp::engine
