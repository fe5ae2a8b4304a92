#pragma once
// The game module's globals, one line each, sorted by address, with the type they hold.
#include <cstdint>

namespace recomp::game {

inline constexpr uint32_t kStringNumberFormat = 0x1116b780;   // char[]: String::AppendNumber's format
inline constexpr uint32_t kStringNumberFormatB = 0x1116b7e8;  // char[]: String::AppendNumberVariantB's format
inline constexpr uint32_t kStringFloatFormat = 0x11179ccc;    // char[]: String::AppendFloat's format
inline constexpr uint32_t kStringSpareChar = 0x1118fd20;      // char: String::CharAt outside the text
inline constexpr uint32_t kEmptyText = 0x1118fd24;            // char[1]: ""
inline constexpr uint32_t kEngineImports = 0x111969d8;  // EngineImportTable copy: 105 words

}  // namespace recomp::game
