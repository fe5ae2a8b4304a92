#pragma once
// The cgame module's globals, one line each, sorted by address, with the type they hold.
#include <cstdint>

namespace recomp::cgame {

inline constexpr uint32_t kFloatZero = 0x12041108;  // float: 0.0
inline constexpr uint32_t kDoubleHalf = 0x12041120;  // double: 0.5
inline constexpr uint32_t kFloatOne = 0x1204116c;  // float: 1.0
inline constexpr uint32_t kDoubleOne = 0x12041178;  // double: 1.0
inline constexpr uint32_t kDegreesPerTurnStep = 0x12041220;  // double: 360/65536
inline constexpr uint32_t kFloatFullTurn = 0x120412b8;  // float: 360.0
inline constexpr uint32_t kRadiansToDegrees = 0x120412e0;  // double: 180/pi
inline constexpr uint32_t kFloatThreeQuarterTurn = 0x120412e8;  // float: 270.0
inline constexpr uint32_t kFloatQuarterTurn = 0x120412ec;  // float: 90.0
inline constexpr uint32_t kRotationFactorA = 0x120412f0;  // double: times kRotationFactorB gives pi/180
inline constexpr uint32_t kRandomScale = 0x12041444;  // float: applied to 16 random bits
inline constexpr uint32_t kDoubleZero = 0x12041448;  // double: 0.0
inline constexpr uint32_t kRotationFactorB = 0x12041450;  // double: see kRotationFactorA
inline constexpr uint32_t kFloatMinusHalfTurn = 0x12041458;  // float: -180.0
inline constexpr uint32_t kFloatHalfTurn = 0x1204145c;  // float: 180.0
inline constexpr uint32_t kTurnStepsPerDegree = 0x12041460;  // double: 65536/360
inline constexpr uint32_t kDoubleFullTurn = 0x12041468;  // double: 360.0
inline constexpr uint32_t kDoubleHalfTurn = 0x12041470;  // double: 180.0
inline constexpr uint32_t kMinusRadiansToDegrees = 0x12041478;  // double: -180/pi
inline constexpr uint32_t kLevelPitchThreshold = 0x12041480;  // double: a pitch cosine below it counts as 0
inline constexpr uint32_t kDoubleMinusOne = 0x12041488;  // double: -1.0
inline constexpr uint32_t kSlerpThreshold = 0x12041490;  // double: 1 - cos below it blends linearly
inline constexpr uint32_t kDegreesToRadians = 0x12041498;  // double: pi/180
inline constexpr uint32_t kDirectionTable = 0x12049fe8;  // Vec3[162]: unit directions addressed by index
inline constexpr uint32_t kDirectionFallback = 0x12196264;  // Vec3: what an index outside the table gives
inline constexpr uint32_t kDirectionSinRoll = 0x12196278;  // float: EulerToDirectionVectors' sin roll
inline constexpr uint32_t kAxisCosRoll = 0x1219627c;  // float: EulerToAxisVectors' cos roll
inline constexpr uint32_t kDirectionCosRoll = 0x12196280;  // float: EulerToDirectionVectors' cos roll
inline constexpr uint32_t kAxisCosPitch = 0x12196284;  // float: EulerToAxisVectors' cos pitch
inline constexpr uint32_t kDirectionSinPitch = 0x12196288;  // float: EulerToDirectionVectors' sin pitch
inline constexpr uint32_t kDirectionCosYaw = 0x1219628c;  // float: EulerToDirectionVectors' cos yaw
inline constexpr uint32_t kDirectionCosPitch = 0x12196290;  // float: EulerToDirectionVectors' cos pitch
inline constexpr uint32_t kAxisSinYaw = 0x12196294;  // float: EulerToAxisVectors' sin yaw
inline constexpr uint32_t kAxisSinRoll = 0x12196298;  // float: EulerToAxisVectors' sin roll
inline constexpr uint32_t kAxisCosYaw = 0x1219629c;  // float: EulerToAxisVectors' cos yaw
inline constexpr uint32_t kAxisSinPitch = 0x121962a0;  // float: EulerToAxisVectors' sin pitch
inline constexpr uint32_t kDirectionSinYaw = 0x121962a4;  // float: EulerToDirectionVectors' sin yaw
inline constexpr uint32_t kClientGameImports = 0x121a3a20;  // ClientGameImportTable copy: 124 words

}  // namespace recomp::cgame
