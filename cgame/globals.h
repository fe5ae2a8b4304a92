#pragma once
// The cgame module's globals, one line each, sorted by address, with the type they hold.
#include <cstdint>

namespace recomp::cgame {

inline constexpr uint32_t kStringFloatFormat32 = 0x1204441c;  // char[]: String::ConstructFromFloat's format
inline constexpr uint32_t kStringNumberFormat = 0x12044424;   // char[]: String::AppendNumber's format
inline constexpr uint32_t kStringNumberFormatB = 0x12044434;  // char[]: String::AppendNumberVariantB's format
inline constexpr uint32_t kStringFalseText = 0x12044438;      // char[]: String::operator+= of a false value
inline constexpr uint32_t kStringTrueText = 0x12044440;       // char[]: String::operator+= of a true value
inline constexpr uint32_t kStringFloatFormat = 0x1204994c;    // char[]: String::AppendFloat's format
inline constexpr uint32_t kStringSpareChar = 0x12050b4c;      // char: String::CharAt outside the text
inline constexpr uint32_t kEmptyText = 0x12161c98;            // char[1]: ""
inline constexpr uint32_t kClientGameImports = 0x121a3a20;  // ClientGameImportTable copy: 124 words

}  // namespace recomp::cgame
