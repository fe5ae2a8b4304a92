#pragma once
// The cgame module's globals, one line each, sorted by address, with the type they hold.
#include <cstdint>

namespace recomp::cgame {

inline constexpr uint32_t kClassRootRecord = 0x12192728;     // ClassRecord (44 bytes): ClassRoot's
inline constexpr uint32_t kClassRootGuard = 0x12192754;      // uint8: bit 0 once ClassRoot's record is destroyed
inline constexpr uint32_t kObjectBytes = 0x12192758;         // int32: bytes of live AllocateObject blocks
inline constexpr uint32_t kObjectCount = 0x1219275c;         // int32: live AllocateObject blocks
inline constexpr uint32_t kClassRegistryHead = 0x12192760;   // ClassRecord*: the registry's head, 0 at first
inline constexpr uint32_t kClassRootResponses = 0x12192768;  // ResponseTable: ClassRoot's (its end pair)
inline constexpr uint32_t kClientGameImports = 0x121a3a20;  // ClientGameImportTable copy: 124 words

}  // namespace recomp::cgame
