#pragma once
// The cgame module's globals, one line each, sorted by address, with the type they hold.
#include <cstdint>

namespace recomp::cgame {

inline constexpr uint32_t kFloatZero = 0x12041108;          // float 0.0
inline constexpr uint32_t kFloatOne = 0x1204116c;           // float 1.0
inline constexpr uint32_t kColourByteScale = 0x12041238;    // float: a 0..1 colour value to a byte
inline constexpr uint32_t kAlphaByteScale = 0x12041268;     // float: an alpha byte in a colour product
inline constexpr uint32_t kBeamTraceLabel = 0x12044428;     // text handed to the beam's trace
inline constexpr uint32_t kTimedRecords = 0x1204bf48;       // 128 timed beam records of 128 bytes
inline constexpr uint32_t kOriginVector = 0x12196264;       // Vec3: point-trace corners, direction fallback
inline constexpr uint32_t kByteOrderTable = 0x1219ea78;     // 8 words: conversion routine addresses
inline constexpr uint32_t kHostBigEndianFlag = 0x1219eea0;  // int32
inline constexpr uint32_t kClientGameImports = 0x121a3a20;  // ClientGameImportTable copy: 124 words
inline constexpr uint32_t kClientTime = 0x121f4458;         // int32 milliseconds
inline constexpr uint32_t kViewOrigin = 0x121f4960;         // Vec3 of the view being drawn

}  // namespace recomp::cgame
