#pragma once
// What the stage functions' sources share: buffer fields, GL enums, the back end's words they
// read and small helpers. Names live in stage_code so that the folder's unity batches, which mix
// the back end's units, see no clash.
#include <cstdint>

#include "engine/core/variables/console_variable.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/renderer/backend/backend.h"
#include "engine/renderer/backend/stages.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/scene/scene.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/renderer/view/records.h"
#include "engine/services.h"
#include "modules/framework/math.h"
#include "modules/framework/text.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine::stage_code {

using Tess = TessellationBuffer;

inline constexpr uint32_t kIndexes = Tess::at(Tess::kIndexes);
inline constexpr uint32_t kPositions = Tess::at(Tess::kPositions);
inline constexpr uint32_t kNormals = Tess::at(Tess::kNormals);
inline constexpr uint32_t kTexCoords = Tess::at(Tess::kTexCoords);
inline constexpr uint32_t kVertexColors = Tess::at(Tess::kVertexColors);
inline constexpr uint32_t kStageColors = Tess::at(Tess::kStageColors);
inline constexpr uint32_t kStageTexCoords = Tess::at(Tess::kStageTexCoords);
inline constexpr uint32_t kStageTexCoordsUnitStep = 8000;
inline constexpr uint32_t kConstantColors = Tess::at(Tess::kConstantColors);
inline constexpr uint32_t kVertexStride = 16;  // positions, normals and texCoords
inline constexpr uint32_t kSecondPair = 8;     // texCoords: unit 1's s, t

// The back end's words (its state record at kBackEndStateRecord).
inline constexpr uint32_t kBackEndScene = kBackEndStateRecord + BackEndState::kViewDefinition;
inline constexpr uint32_t kBackEndLightCount = kBackEndScene + SceneDefinition::kLightCount;
inline constexpr uint32_t kBackEndLights = kBackEndScene + SceneDefinition::kLights;
inline constexpr uint32_t kBackEndViewOrigin =
    kBackEndStateRecord + BackEndState::kViewParameters + ViewRecord::kView + Orientation::kOrigin;
inline constexpr uint32_t kBackEndCounters = kBackEndStateRecord + BackEndState::kSurfaceCount;  // int32[12]
inline constexpr uint32_t kCounterLitIndexes = 16;   // indexes drawn by the light pass
inline constexpr uint32_t kCounterLitVertexes = 28;  // vertexes the light pass looked at
inline constexpr uint32_t kCounterLightIndexes = 32;
inline constexpr uint32_t kBackEndEntity = kBackEndStateRecord + BackEndState::kCurrentEntity;
inline constexpr uint32_t kEntityLightingRoutine = kBackEndStateRecord + BackEndState::kEntityCallback;
inline constexpr uint32_t kView2D = kBackEndStateRecord + BackEndState::kProjection2D;
inline constexpr uint32_t kViewAlphaLevel = kSceneDefinition + SceneDefinition::kAlphaLevel;  // float
inline constexpr uint32_t kLightScale = kOverbrightScale;                                     // float
inline constexpr uint32_t kLightScaleByte = kOverbrightScaleByte;                             // its low byte is used
inline constexpr uint32_t kLightSortBound = kRampByteScale;                                   // float
inline constexpr uint32_t kLightImage = kLightFalloffImage;                                   // ImageRecord*
inline constexpr int32_t kHardwareWithoutLightmapBlend = 4;
inline constexpr int32_t kGlobalFog = 9999;
inline constexpr uint32_t kGlobalFogList = 4, kFogList = 2;  // fogListFlags

// GL values.
inline constexpr uint32_t kGlTexture2D = 0x0de1;
inline constexpr uint32_t kGlPolygonOffsetFill = 0x8037;
inline constexpr uint32_t kGlColorArray = 0x8076;
inline constexpr uint32_t kGlTexCoordArray = 0x8078;
inline constexpr uint32_t kGlUnsignedByte = 0x1401;
inline constexpr uint32_t kGlFloat = 0x1406;
inline constexpr uint32_t kGlTextureEnv = 0x2300;
inline constexpr uint32_t kGlModulate = 0x2100;
inline constexpr uint32_t kGlAdd = 0x0104;
inline constexpr uint32_t kGlReplace = 0x1e01;
inline constexpr uint32_t kGlCombine = 0x8570;
inline constexpr uint32_t kGlCombineRgb = 0x8571;
inline constexpr uint32_t kGlInterpolate = 0x8575;
inline constexpr uint32_t kGlPrimaryColor = 0x8577;
inline constexpr uint32_t kGlPrevious = 0x8578;
inline constexpr uint32_t kGlSource0Rgb = 0x8580, kGlSource1Rgb = 0x8581, kGlSource2Rgb = 0x8582,
                          kGlSource3Rgb = 0x8583;
inline constexpr uint32_t kGlOperand0Rgb = 0x8590, kGlOperand1Rgb = 0x8591, kGlOperand2Rgb = 0x8592,
                          kGlOperand3Rgb = 0x8593;
inline constexpr uint32_t kGlTexture0 = 0x84c0, kGlTexture1 = 0x84c1;
inline constexpr uint32_t kGlZero = 0, kGlSrcColor = 0x0300, kGlOneMinusSrcColor = 0x0301, kGlSrcAlpha = 0x0302;

inline int32_t word(CpuContext& c, uint32_t address) { return static_cast<int32_t>(r32(c, address)); }
inline int32_t num_vertexes(CpuContext& c) { return word(c, Tess::at(Tess::kNumVertexes)); }
inline uint32_t batch_shader(CpuContext& c) { return r32(c, Tess::at(Tess::kShader)); }
inline bool variable_on(CpuContext& c, uint32_t cell) { return word(c, r32(c, cell) + ConsoleVariable::kInteger) != 0; }
inline uint32_t variable_float_word(CpuContext& c, uint32_t cell) {
  return r32(c, r32(c, cell) + ConsoleVariable::kFloat);
}
inline uint32_t layer_of(uint32_t stage, uint32_t index) { return stage + ShaderStage::layer(index); }
inline uint32_t stage_coords(uint32_t unit) { return kStageTexCoords + kStageTexCoordsUnitStep * unit; }

// The low byte of a value truncated toward zero as the C runtime does.
inline uint8_t truncated_byte(CpuContext& c, double v) {
  return static_cast<uint8_t>(static_cast<uint64_t>(x87_truncate_to_int64(c, v)) & 0xff);
}
inline bool equal(double a, double b) { return x87::cmp(a, b) == x87::Order::Equal; }
inline bool less(double a, double b) { return x87::cmp(a, b) == x87::Order::Less; }
inline bool greater(double a, double b) { return x87::cmp(a, b) == x87::Order::Greater; }

// A glTexEnvf of the texture environment, the value handed over as a float.
inline void tex_env(CpuContext& c, uint32_t name, uint32_t value) {
  call_gl(c, kGlTexEnvfCell, kGlTextureEnv, name, static_cast<float>(value));
}

// The shader's log line when GL call logging is on.
inline void log_shader_line(CpuContext& c, uint32_t format) {
  if (!variable_on(c, kGlLogFramesVariable)) return;
  const uint32_t line = call_c<uint32_t, fw::kFormatToStaticBuffer<EngineFw>>(c, format, batch_shader(c));
  call_c(c, service::kWriteGLLog, line);
}

inline void lock_arrays(CpuContext& c) {
  const uint32_t lock = r32(c, kGlLockArraysEXTCell);
  if (lock == 0) return;
  call_std(c, lock, 0, num_vertexes(c));
  call_c(c, service::kWriteGLLog, kLockArraysLogText);
}

inline void unlock_arrays(CpuContext& c) {
  const uint32_t unlock = r32(c, kGlUnlockArraysEXTCell);
  if (unlock == 0) return;
  call_std(c, unlock);
  call_c(c, service::kWriteGLLog, kUnlockArraysLogText);
}

// The light pass after the stages: the batch has light bits and its shader sorts early enough.
inline void project_lights_if_wanted(CpuContext& c) {
  if (r32(c, Tess::at(Tess::kLightMask)) == 0 || r32(c, Tess::at(Tess::kReserved)) != 0) return;
  const double sort = ldf(c, batch_shader(c) + ShaderRecord::kSort);
  const x87::Order order = x87::cmp(sort, ldf(c, kLightSortBound));
  if (order != x87::Order::Less && order != x87::Order::Equal) return;  // NaN: no pass
  call_c<void, kProjectBatchLights>(c);
}

inline void draw_batch_indexes(CpuContext& c) {
  call_c(c, service::kDrawBatchElements, word(c, Tess::at(Tess::kNumIndexes)), kIndexes);
}

}  // namespace recomp::engine::stage_code
