#pragma once
// The cgame module's globals, one line each, sorted by address, with the type they hold.
#include <cstdint>

namespace recomp::cgame {

inline constexpr uint32_t kFloatZero = 0x12041108;          // float 0.0
inline constexpr uint32_t kFloatOne = 0x1204116c;           // float 1.0
inline constexpr uint32_t kColourByteScale = 0x12041238;    // float: a 0..1 colour value to a byte
inline constexpr uint32_t kAlphaByteScale = 0x12041268;     // float: an alpha byte in a colour product
inline constexpr uint32_t kStringFloatFormat32 = 0x1204441c;  // char[]: String::ConstructFromFloat's format
inline constexpr uint32_t kStringNumberFormat = 0x12044424;   // char[]: String::AppendNumber's format
inline constexpr uint32_t kBeamTraceLabel = 0x12044428;     // text handed to the beam's trace
inline constexpr uint32_t kStringNumberFormatB = 0x12044434;  // char[]: String::AppendNumberVariantB's format
inline constexpr uint32_t kStringFalseText = 0x12044438;      // char[]: String::operator+= of a false value
inline constexpr uint32_t kStringTrueText = 0x12044440;       // char[]: String::operator+= of a true value
inline constexpr uint32_t kStringFloatFormat = 0x1204994c;    // char[]: String::AppendFloat's format
inline constexpr uint32_t kCopySizeBelowOneText = 0x1204aa30;  // char[]: CopyStringBounded's report, no values
inline constexpr uint32_t kCopyNullSourceText = 0x1204aa4c;  // char[]: CopyStringBounded's report, no values
inline constexpr uint32_t kFormatTooLongText = 0x1204aa64;  // char[]: FormatString's warning, length and size
inline constexpr uint32_t kKeyTextTooLongText = 0x1204aa88;  // char[]: FindValueInKeyText's report, no values
inline constexpr uint32_t kTimedRecords = 0x1204bf48;       // 128 timed beam records of 128 bytes
inline constexpr uint32_t kStringSpareChar = 0x12050b4c;      // char: String::CharAt outside the text
inline constexpr uint32_t kEmptyText = 0x12161c98;  // char[1]: the module's shared empty text
inline constexpr uint32_t kOriginVector = 0x12196264;       // Vec3: point-trace corners, direction fallback
inline constexpr uint32_t kStaticFormatBufferA = 0x121962a8;  // char[16384]: FormatToStaticBuffer, even calls
inline constexpr uint32_t kStaticFormatBufferB = 0x1219a2a8;  // char[16384]: FormatToStaticBuffer, odd calls
inline constexpr uint32_t kKeyValueSelector = 0x1219e2b4;  // int32: 0 or 1, the value buffer of the last search
inline constexpr uint32_t kKeyValueBufferA = 0x1219e2b8;  // char[512]: FindValueInKeyText, selector 0
inline constexpr uint32_t kKeyValueBufferB = 0x1219e4b8;  // char[512]: FindValueInKeyText, selector 1
inline constexpr uint32_t kStaticFormatCounter = 0x1219e6b8;  // uint32: FormatToStaticBuffer calls
inline constexpr uint32_t kByteOrderTable = 0x1219ea78;     // 8 words: conversion routine addresses
inline constexpr uint32_t kTokenBuffer = 0x1219eaa0;  // char[1024]: ParseTextToken's token
inline constexpr uint32_t kHostBigEndianFlag = 0x1219eea0;  // int32
inline constexpr uint32_t kClientGameImports = 0x121a3a20;  // ClientGameImportTable copy: 124 words
inline constexpr uint32_t kClientTime = 0x121f4458;         // int32 milliseconds
inline constexpr uint32_t kViewOrigin = 0x121f4960;         // Vec3 of the view being drawn

}  // namespace recomp::cgame
