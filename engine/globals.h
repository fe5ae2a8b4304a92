#pragma once
// The engine module's globals, one line each, sorted by address, with the type they hold.
#include <cstdint>

namespace recomp::engine {

inline constexpr uint32_t kRandomFractionScale = 0x4d5778;  // float: RandomFraction's scale of the low 16 bits
inline constexpr uint32_t kColorByteScale = 0x4d577c;       // float: a colour component to a byte
inline constexpr uint32_t kStringNumberFormat = 0x4df4d4;   // char[]: String::AppendNumber's format
inline constexpr uint32_t kStringNumberFormatB = 0x4df4d8;  // char[]: String::AppendNumberVariantB's format
inline constexpr uint32_t kStringFloatFormat = 0x4e4b70;    // char[]: String::AppendFloat's format
inline constexpr uint32_t kMemoryGuardText = 0x4e5fec;      // char[]: CheckMemoryGuards' report
inline constexpr uint32_t kMemoryTouchFormat = 0x4e6018;    // char[]: TouchAllMemory's developer line
inline constexpr uint32_t kMemoryCommandName = 0x4e6214;    // char[]: the memory report command's name
inline constexpr uint32_t kEmptyText = 0x500a98;            // char[1]: ""
inline constexpr uint32_t kStringSpareChar = 0x500a9c;      // char: String::CharAt outside the text
inline constexpr uint32_t kClassRootRecord = 0x504210;     // ClassRecord (44 bytes): ClassRoot's
inline constexpr uint32_t kClassRootGuard = 0x50423c;      // uint8: bit 0 once ClassRoot's record is destroyed
inline constexpr uint32_t kClassRegistryHead = 0x504248;   // ClassRecord*: the registry's head, 0 at first
inline constexpr uint32_t kClassRootResponses = 0x504250;  // ResponseTable: ClassRoot's (its end pair)
inline constexpr uint32_t kMemoryTagLists = 0x6630f8;       // MemoryBlockHeader[13]: list heads, tags 0-12
inline constexpr uint32_t kMessageStringBuffer = 0x6635c8;  // char[1024]: ReadMessageString's text
inline constexpr uint32_t kDeveloperVariable = 0xad6558;    // ConsoleVariable*: the developer variable

}  // namespace recomp::engine
