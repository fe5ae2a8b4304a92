#pragma once
// The cgame module's globals, one line each, sorted by address, with the type they hold.
#include <cstdint>

namespace recomp::cgame {

inline constexpr uint32_t kFloatZero = 0x12041108;          // float 0.0
inline constexpr uint32_t kDoubleHalf = 0x12041120;  // double: 0.5
inline constexpr uint32_t kFloatOne = 0x1204116c;           // float 1.0
inline constexpr uint32_t kDoubleOne = 0x12041178;  // double: 1.0
inline constexpr uint32_t kDegreesPerTurnStep = 0x12041220;  // double: 360/65536
inline constexpr uint32_t kColourByteScale = 0x12041238;    // float: a 0..1 colour value to a byte
inline constexpr uint32_t kAlphaByteScale = 0x12041268;     // float: an alpha byte in a colour product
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
inline constexpr uint32_t kStringFloatFormat32 = 0x1204441c;  // char[]: String::ConstructFromFloat's format
inline constexpr uint32_t kStringNumberFormat = 0x12044424;   // char[]: String::AppendNumber's format
inline constexpr uint32_t kBeamTraceLabel = 0x12044428;     // text handed to the beam's trace
inline constexpr uint32_t kStringNumberFormatB = 0x12044434;  // char[]: String::AppendNumberVariantB's format
inline constexpr uint32_t kStringFalseText = 0x12044438;      // char[]: String::operator+= of a false value
inline constexpr uint32_t kStringTrueText = 0x12044440;       // char[]: String::operator+= of a true value
inline constexpr uint32_t kFreeEvents = 0x120498a8;  // pointer to the free list's sentinel Event
inline constexpr uint32_t kQueuedEvents = 0x120498ac;  // pointer to the queue's sentinel Event
inline constexpr uint32_t kLiveEvents = 0x120498b0;  // pointer to the live list's sentinel Event
inline constexpr uint32_t kStringFloatFormat = 0x1204994c;    // char[]: String::AppendFloat's format
inline constexpr uint32_t kDirectionTable = 0x12049fe8;  // Vec3[162]: unit directions addressed by index
inline constexpr uint32_t kCopySizeBelowOneText = 0x1204aa30;  // char[]: CopyStringBounded's report, no values
inline constexpr uint32_t kCopyNullSourceText = 0x1204aa4c;  // char[]: CopyStringBounded's report, no values
inline constexpr uint32_t kFormatTooLongText = 0x1204aa64;  // char[]: FormatString's warning, length and size
inline constexpr uint32_t kKeyTextTooLongText = 0x1204aa88;  // char[]: FindValueInKeyText's report, no values
inline constexpr uint32_t kTimedRecords = 0x1204bf48;       // 128 timed beam records of 128 bytes
inline constexpr uint32_t kStringSpareChar = 0x12050b4c;      // char: String::CharAt outside the text
inline constexpr uint32_t kEmptyText = 0x12161c98;  // char[1]: the module's shared empty text
inline constexpr uint32_t kDocumentedEventCount = 0x12192720;  // int32: events the class reference documented
inline constexpr uint32_t kDocumentedClassCount = 0x12192724;  // int32: classes the class reference wrote
inline constexpr uint32_t kClassRootRecord = 0x12192728;     // ClassRecord (44 bytes): ClassRoot's
inline constexpr uint32_t kClassRootGuard = 0x12192754;      // uint8: bit 0 once ClassRoot's record is destroyed
inline constexpr uint32_t kObjectBytes = 0x12192758;         // int32: bytes of live AllocateObject blocks
inline constexpr uint32_t kObjectCount = 0x1219275c;         // int32: live AllocateObject blocks
inline constexpr uint32_t kClassRegistryHead = 0x12192760;   // ClassRecord*: the registry's head, 0 at first
inline constexpr uint32_t kClassRootResponses = 0x12192768;  // ResponseTable: ClassRoot's (its end pair)
inline constexpr uint32_t kEventLookupCount = 0x12192770;  // int32
inline constexpr uint32_t kEventCacheHitCount = 0x1219281c;  // int32
inline constexpr uint32_t kEventClassRecord = 0x12192870;  // ClassRecord, 44 bytes
inline constexpr uint32_t kLastFoundEvent = 0x12192944;  // int32 event number, 0: none
inline constexpr uint32_t kEventPoolBytes = 0x121929d4;  // int32
inline constexpr uint32_t kEventCompareCount = 0x121929d8;  // int32
inline constexpr uint32_t kEventRecordReleased = 0x121929dd;  // byte: bit 0 once the Event class left the registry
inline constexpr uint32_t kQueuedEventCount = 0x121929e4;  // int32
inline constexpr uint32_t kFreeEventCount = 0x121929e8;  // int32
inline constexpr uint32_t kEventNames = 0x121929ec;  // ObjectArray* of String*
inline constexpr uint32_t kEventFlags = 0x121929f0;  // ObjectArray* of uint32
inline constexpr uint32_t kSortedEventNumbers = 0x121929f4;  // ObjectArray* of int32
inline constexpr uint32_t kDocumentedEvents = 0x121929f8;  // ObjectArray* of Event*
inline constexpr uint32_t kEventNamesUnsorted = 0x121929fc;  // int32 0/1
inline constexpr uint32_t kOriginVector = 0x12196264;       // Vec3: point-trace corners, direction fallback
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
inline constexpr uint32_t kStaticFormatBufferA = 0x121962a8;  // char[16384]: FormatToStaticBuffer, even calls
inline constexpr uint32_t kStaticFormatBufferB = 0x1219a2a8;  // char[16384]: FormatToStaticBuffer, odd calls
inline constexpr uint32_t kKeyValueSelector = 0x1219e2b4;  // int32: 0 or 1, the value buffer of the last search
inline constexpr uint32_t kKeyValueBufferA = 0x1219e2b8;  // char[512]: FindValueInKeyText, selector 0
inline constexpr uint32_t kKeyValueBufferB = 0x1219e4b8;  // char[512]: FindValueInKeyText, selector 1
inline constexpr uint32_t kStaticFormatCounter = 0x1219e6b8;  // uint32: FormatToStaticBuffer calls
inline constexpr uint32_t kByteOrderTable = 0x1219ea78;     // 8 words: conversion routine addresses
inline constexpr uint32_t kTokenBuffer = 0x1219eaa0;  // char[1024]: ParseTextToken's token
inline constexpr uint32_t kHostBigEndianFlag = 0x1219eea0;  // int32
inline constexpr uint32_t kHiddenCountVariable = 0x121a3a08;  // ConsoleVariable*: shows the hidden-event count
inline constexpr uint32_t kClientGameImports = 0x121a3a20;  // ClientGameImportTable copy: 124 words
inline constexpr uint32_t kClientTime = 0x121f4458;         // int32 milliseconds
inline constexpr uint32_t kViewOrigin = 0x121f4960;         // Vec3 of the view being drawn

}  // namespace recomp::cgame
