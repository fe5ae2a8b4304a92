#pragma once
// The game module's globals, one line each, sorted by address, with the type they hold.
#include <cstdint>

namespace recomp::game {

inline constexpr uint32_t kClassRootRecord = 0x11192aa0;     // ClassRecord (44 bytes): ClassRoot's
inline constexpr uint32_t kClassRootGuard = 0x11192acc;      // uint8: bit 0 once ClassRoot's record is destroyed
inline constexpr uint32_t kObjectBytes = 0x11192ad0;         // int32: bytes of live AllocateObject blocks
inline constexpr uint32_t kObjectCount = 0x11192ad4;         // int32: live AllocateObject blocks
inline constexpr uint32_t kClassRegistryHead = 0x11192ad8;   // ClassRecord*: the registry's head, 0 at first
inline constexpr uint32_t kClassRootResponses = 0x11192ae0;  // ResponseTable: ClassRoot's (its end pair)
inline constexpr uint32_t kEngineImports = 0x111969d8;  // EngineImportTable copy: 105 words

}  // namespace recomp::game
