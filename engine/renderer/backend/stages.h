#pragma once
// The stage functions that turn a batch of the tessellation buffer into GL calls: the generic one
// with its colour, texture-coordinate and dynamic-light passes, and the two fast ones for a
// vertex-lit and a lightmapped stage.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

void GenerateStageColors(CpuContext& c, uint32_t stage);
void GenerateStageCoords(CpuContext& c, uint32_t stage);
void ProjectBatchLights(CpuContext& c);
void DrawStagesGeneric(CpuContext& c);
void DrawVertexLitStage(CpuContext& c);
void DrawLightmappedStage(CpuContext& c);

inline constexpr DispatchEntry kDrawStagesGeneric = c_entry<0x47c640, &DrawStagesGeneric>;
inline constexpr DispatchEntry kProjectBatchLights = c_entry<0x47cfe0, &ProjectBatchLights>;
inline constexpr DispatchEntry kGenerateStageColors = c_entry<0x47d400, &GenerateStageColors>;
inline constexpr DispatchEntry kGenerateStageCoords = c_entry<0x47da90, &GenerateStageCoords>;
inline constexpr DispatchEntry kDrawVertexLitStage = c_entry<0x47dd10, &DrawVertexLitStage>;
inline constexpr DispatchEntry kDrawLightmappedStage = c_entry<0x47df20, &DrawLightmappedStage>;

// The image's switch tables of the colour and coordinate passes, and the code addresses of the
// branches they lead to.
namespace stage_tables {
inline constexpr uint32_t kColorTable = 0x47d9f0;  // uint32[16]: colour kinds 1-16
inline constexpr uint32_t kColorKinds = 16;
inline constexpr uint32_t kAlphaTable = 0x47da30;  // uint32[21]: alpha kinds 0-20
inline constexpr uint32_t kAlphaKinds = 21;
inline constexpr uint32_t kCoordTable = 0x47dcc4;  // uint32[6]: generation kinds 1-6
inline constexpr uint32_t kCoordKinds = 6;
inline constexpr uint32_t kModifierTable = 0x47dcdc;  // uint32[12]: modifier kinds 0-11
inline constexpr uint32_t kModifierKinds = 12;

namespace color {
inline constexpr uint32_t kWhite = 0x47d422, kLightScaleGrey = 0x47d437, kEntityLighting = 0x47d45a, kVertex = 0x47d476,
                          kVertexCopy = 0x47d4ad, kInvertedVertex = 0x47d543, kFogFactors = 0x47d63a,
                          kFogColor = 0x47d64c, kWaveform = 0x47d692, kWaveformConstant = 0x47d6aa, kEntity = 0x47d6c7,
                          kInvertedEntity = 0x47d6d6, kConstant = 0x47d6e5, kDrawColor = 0x47d6ee, kNone = 0x47d700;
}
namespace alpha {
inline constexpr uint32_t kOpaque = 0x47d716, kWaveform = 0x47d779, kHighlight = 0x47d78f, kEntity = 0x47d7af,
                          kInvertedEntity = 0x47d7c1, kVertex = 0x47d7d3, kConstant = 0x47d802, kDrawColor = 0x47d80d,
                          kFacing = 0x47d819, kGrazing = 0x47d839, kPortal = 0x47d859, kViewLevel = 0x47d902,
                          kInvertedViewLevel = 0x47d90a, kNone = 0x47d92f;
}
namespace coord {
inline constexpr uint32_t kZero = 0x47dac7, kLightmap = 0x47db1e, kTexture = 0x47dae7, kReflection = 0x47dbaf,
                          kFog = 0x47dba7, kVectors = 0x47db52;
}
namespace modifier {
inline constexpr uint32_t kTransform = 0x47dc2d, kTurbulent = 0x47dbea, kScale = 0x47dc15, kStretch = 0x47dc21,
                          kRotate = 0x47dc36, kEntityScroll = 0x47dbf6, kViewOffset = 0x47dc4e, kNormalScale = 0x47dc5a,
                          kScroll = 0x47dc09, kOffset = 0x47dc42, kEnd = 0x47dbe3;
}
}  // namespace stage_tables

// Texts of the image the stage functions print or log.
inline constexpr uint32_t kUnlockArraysLogText = 0x4fa2d8;
inline constexpr uint32_t kMultitextureModeWarning = 0x4fa2ec;  // (shader name)
inline constexpr uint32_t kLockArraysLogText = 0x4fa308;
inline constexpr uint32_t kGenericStageLogFormat = 0x4fa31c;       // (shader name)
inline constexpr uint32_t kFogAdjustErrorFormat = 0x4fa344;        // (value)
inline constexpr uint32_t kMissingVertexColorsWarning = 0x4fa37c;  // (shader name)
inline constexpr uint32_t kCoordSourceWarning = 0x4fa3d4;          // (kind, shader name)
inline constexpr uint32_t kVertexLitStageLogFormat = 0x4fa40c;     // (shader name)
inline constexpr uint32_t kLightmappedStageLogFormat = 0x4fa448;   // (shader name)

// The stage functions' own word: 1 when the colour and unit-0 coordinate arrays were bound once
// for the whole batch.
inline constexpr uint32_t kArraysBoundOnce = 0x736d44;  // int32

}  // namespace recomp::engine
