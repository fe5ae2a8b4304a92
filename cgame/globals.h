#pragma once
// The cgame module's globals, one line each, sorted by address, with the type they hold.
#include <cstdint>

namespace recomp::cgame {

inline constexpr uint32_t kCopySizeBelowOneText = 0x1204aa30;  // char[]: CopyStringBounded's report, no values
inline constexpr uint32_t kCopyNullSourceText = 0x1204aa4c;  // char[]: CopyStringBounded's report, no values
inline constexpr uint32_t kFormatTooLongText = 0x1204aa64;  // char[]: FormatString's warning, length and size
inline constexpr uint32_t kKeyTextTooLongText = 0x1204aa88;  // char[]: FindValueInKeyText's report, no values
inline constexpr uint32_t kEmptyText = 0x12161c98;  // char[1]: the module's shared empty text
inline constexpr uint32_t kStaticFormatBufferA = 0x121962a8;  // char[16384]: FormatToStaticBuffer, even calls
inline constexpr uint32_t kStaticFormatBufferB = 0x1219a2a8;  // char[16384]: FormatToStaticBuffer, odd calls
inline constexpr uint32_t kKeyValueSelector = 0x1219e2b4;  // int32: 0 or 1, the value buffer of the last search
inline constexpr uint32_t kKeyValueBufferA = 0x1219e2b8;  // char[512]: FindValueInKeyText, selector 0
inline constexpr uint32_t kKeyValueBufferB = 0x1219e4b8;  // char[512]: FindValueInKeyText, selector 1
inline constexpr uint32_t kStaticFormatCounter = 0x1219e6b8;  // uint32: FormatToStaticBuffer calls
inline constexpr uint32_t kTokenBuffer = 0x1219eaa0;  // char[1024]: ParseTextToken's token
inline constexpr uint32_t kClientGameImports = 0x121a3a20;  // ClientGameImportTable copy: 124 words

}  // namespace recomp::cgame
