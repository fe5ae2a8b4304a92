#pragma once
// The engine module's globals, one line each, sorted by address, with the type they hold.
#include <cstdint>

namespace recomp::engine {

inline constexpr uint32_t kStringNumberFormat = 0x4df4d4;   // char[]: String::AppendNumber's format
inline constexpr uint32_t kStringNumberFormatB = 0x4df4d8;  // char[]: String::AppendNumberVariantB's format
inline constexpr uint32_t kStringFloatFormat = 0x4e4b70;    // char[]: String::AppendFloat's format
inline constexpr uint32_t kEmptyText = 0x500a98;            // char[1]: ""
inline constexpr uint32_t kStringSpareChar = 0x500a9c;      // char: String::CharAt outside the text
}  // namespace recomp::engine
