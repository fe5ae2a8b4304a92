#pragma once
// The stage functions' fixture: the display fixture's ordered log with recording GL cells, the
// GL state routines, the batch routines and the scene-building colour and coordinate routines as
// recording stand-ins; the image's switch tables and constants written; a shader and its stages
// built in guest memory and a batch of vertexes in the tessellation buffer.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/globals.h"
#include "engine/renderer/backend/backend.h"
#include "engine/renderer/backend/stages.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/display/tests/display_guest.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/scene/scene.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/renderer/view/records.h"
#include "engine/services.h"

namespace recomp::engine::testing {

using Tess = TessellationBuffer;

inline constexpr uint32_t kGlTexture2D = 0x0de1, kGlColorArray = 0x8076, kGlTexCoordArray = 0x8078;
inline constexpr uint32_t kGlModulate = 0x2100, kGlAdd = 0x0104, kGlReplace = 0x1e01, kGlCombine = 0x8570;
inline constexpr uint32_t kStageColorsAt = Tess::at(Tess::kStageColors);
inline constexpr uint32_t kUnit0 = Tess::at(Tess::kStageTexCoords), kUnit1 = kUnit0 + 8000;
inline constexpr uint32_t kDrawColorAt = 0xcdb54c;
inline constexpr uint32_t kLightCountAt =
    kBackEndStateRecord + BackEndState::kViewDefinition + SceneDefinition::kLightCount;
inline constexpr uint32_t kLightsAt = kBackEndStateRecord + BackEndState::kViewDefinition + SceneDefinition::kLights;
inline constexpr uint32_t kCountersAt = kBackEndStateRecord + BackEndState::kSurfaceCount;
inline constexpr uint32_t kViewOriginAt = kBackEndStateRecord + BackEndState::kViewParameters;
inline constexpr uint32_t kView2DAt = kBackEndStateRecord + BackEndState::kProjection2D;
inline constexpr uint32_t kEntityLightingAt = kBackEndStateRecord + BackEndState::kEntityCallback;
inline constexpr uint32_t kEntityAt = kBackEndStateRecord + BackEndState::kCurrentEntity;
inline constexpr uint32_t kViewAlphaLevelAt = kSceneDefinition + SceneDefinition::kAlphaLevel;

// What the image's switch tables hold, by kind.
inline constexpr uint32_t kColorBlocks[16] = {0x47d422, 0x47d437, 0x47d700, 0x47d4ad, 0x47d64c, 0x47d476,
                                              0x47d543, 0x47d692, 0x47d6aa, 0x47d45a, 0x47d6c7, 0x47d6e5,
                                              0x47d6d6, 0x47d63a, 0x47d6ee, 0x47d63a};
inline constexpr uint32_t kAlphaBlocks[21] = {0x47d716, 0x47d7af, 0x47d7c1, 0x47d92f, 0x47d7d3, 0x47d92f, 0x47d78f,
                                              0x47d779, 0x47d859, 0x47d819, 0x47d839, 0x47d92f, 0x47d92f, 0x47d92f,
                                              0x47d92f, 0x47d802, 0x47d80d, 0x47d92f, 0x47d92f, 0x47d902, 0x47d90a};
inline constexpr uint32_t kCoordBlocks[6] = {0x47dac7, 0x47db1e, 0x47dae7, 0x47dbaf, 0x47dba7, 0x47db52};
inline constexpr uint32_t kModifierBlocks[12] = {0x47dbe3, 0x47dc2d, 0x47dbea, 0x47dc09, 0x47dc15, 0x47dc21,
                                                 0x47dc36, 0x47dbf6, 0x47dbe3, 0x47dc42, 0x47dc4e, 0x47dc5a};

class StageGuest {
 public:
  DisplayGuest d;
  EngineGuest& g = d.g;
  CpuContext& c = d.c;
  uint32_t shader = 0;
  uint32_t light_image = 0x5000, white_image = 0x5100;

  StageGuest() {
    for (uint32_t k = 0; k < 16; ++k) w32(c, 0x47d9f0 + 4 * k, kColorBlocks[k]);
    for (uint32_t k = 0; k < 21; ++k) w32(c, 0x47da30 + 4 * k, kAlphaBlocks[k]);
    for (uint32_t k = 0; k < 6; ++k) w32(c, 0x47dcc4 + 4 * k, kCoordBlocks[k]);
    for (uint32_t k = 0; k < 12; ++k) w32(c, 0x47dcdc + 4 * k, kModifierBlocks[k]);
    g.f32(kFloatOne, 1.0f);
    g.f32(kFloatZero, 0.0f);
    g.f32(kColorByteScale, 255.0f);
    g.f32(kOverbrightScale, 1.0f);
    g.f32(kViewAlphaLowerBound, 0.25f);
    g.f32(kViewAlphaUpperBound, 0.75f);
    g.f32(kRampByteScale, 10.0f);  // the light pass's sort bound
    g.f32(kLightTextureScale, 0.5f);
    g.f32(kLightBrightnessScale, 2.0f);
    store<double>(c, kRoundingAddend, 0.5);
    w32(c, kLightFalloffImage, light_image);
    w32(c, kWhiteImage, white_image);

    for (auto [cell, name, words] : std::initializer_list<std::tuple<uint32_t, const char*, uint32_t>>{
             {kGlEnableClientStateCell, "glEnableClientState", 1},
             {kGlDisableClientStateCell, "glDisableClientState", 1},
             {kGlColorPointerCell, "glColorPointer", 4},
             {kGlTexCoordPointerCell, "glTexCoordPointer", 4},
             {kGlVertexPointerCell, "glVertexPointer", 4},
             {kGlEnableCell, "glEnable", 1},
             {kGlDisableCell, "glDisable", 1},
             {kGlPolygonOffsetCell, "glPolygonOffset", 2},
             {kGlTexEnvfCell, "glTexEnvf", 3},
             {kGlLockArraysEXTCell, "glLockArraysEXT", 2},
             {kGlUnlockArraysEXTCell, "glUnlockArraysEXT", 0}})
      d.stdcall(cell, name, words);
    for (auto [address, name, words] : std::initializer_list<std::tuple<uint32_t, const char*, uint32_t>>{
             {service::kSetCullMode, "SetCullMode", 1},
             {service::kSetRenderState, "SetRenderState", 1},
             {service::kSetTextureEnvMode, "SetTextureEnvMode", 1},
             {service::kSelectTextureUnit, "SelectTextureUnit", 1},
             {service::kBindImage, "BindImage", 1},
             {service::kBindLayerImage, "BindLayerImage", 1},
             {service::kDrawBatchElements, "DrawBatchElements", 2},
             {service::kWriteGLLog, "WriteGLLog", 1},
             {service::kDeformBatchGeometry, "DeformBatchGeometry", 0},
             {service::kComputeBatchFogFactors, "ComputeBatchFogFactors", 0},
             {service::kLightVerticesFromEntity, "LightVerticesFromEntity", 1},
             {service::kFillEntityColors, "FillEntityColors", 1},
             {service::kFillInvertedEntityColors, "FillInvertedEntityColors", 1},
             {service::kFillWordColors, "FillWordColors", 2},
             {service::kFillAlpha, "FillAlpha", 2},
             {service::kComputeFacingAlpha, "ComputeFacingAlpha", 3},
             {service::kComputeGrazingAlpha, "ComputeGrazingAlpha", 3},
             {service::kFillEntityAlpha, "FillEntityAlpha", 1},
             {service::kFillInvertedEntityAlpha, "FillInvertedEntityAlpha", 1},
             {service::kComputeWaveformColors, "ComputeWaveformColors", 3},
             {service::kComputeWaveformAlpha, "ComputeWaveformAlpha", 2},
             {service::kComputeHighlightAlpha, "ComputeHighlightAlpha", 3},
             {service::kScaleRGBByFogCoords, "ScaleRGBByFogCoords", 1},
             {service::kScaleAlphaByFogCoords, "ScaleAlphaByFogCoords", 1},
             {service::kScaleRGBAByFogCoords, "ScaleRGBAByFogCoords", 1},
             {service::kScaleRGBAByFogFactors, "ScaleRGBAByFogFactors", 1},
             {service::kScaleRGBByFogFactors, "ScaleRGBByFogFactors", 1},
             {service::kScaleAlphaByFogFactors, "ScaleAlphaByFogFactors", 1},
             {service::kFillFogColorsWithFactors, "FillFogColorsWithFactors", 1},
             {service::kComputeFogCoords, "ComputeFogCoords", 1},
             {service::kComputeReflectionCoords, "ComputeReflectionCoords", 1},
             {service::kTransformCoords, "TransformCoords", 2},
             {service::kTurbulateCoords, "TurbulateCoords", 2},
             {service::kScaleCoords, "ScaleCoords", 2},
             {service::kStretchCoords, "StretchCoords", 2},
             {service::kRotateCoords, "RotateCoords", 2},
             {service::kScrollCoords, "ScrollCoords", 2},
             {service::kOffsetCoords, "OffsetCoords", 2},
             {service::kOffsetCoordsByView, "OffsetCoordsByView", 2},
             {service::kScaleCoordsByNormals, "ScaleCoordsByNormals", 2}})
      d.routine(address, name, words);
    g.stub_at(service::kRoundFloatToInt, [](CpuContext& x) {
      x.eax = static_cast<uint32_t>(static_cast<int32_t>(std::nearbyint(load<float>(x, x.esp + 4))));
      ret(x);
    });

    for (uint32_t cell : {kGlLogFramesVariable, kDetailVariable, kLightmapDisplayVariable, kVertexLightVariable,
                          kPolygonOffsetFactorVariable, kPolygonOffsetUnitsVariable})
      d.variable(cell, 0);
    shader = zeroed(ShaderRecord::kSize);
    g.text(shader + ShaderRecord::kName, "walls");
    g.f32(shader + ShaderRecord::kSort, 3.0f);
    w32(c, Tess::at(Tess::kShader), shader);
  }

  uint32_t zeroed(uint32_t size) {
    const uint32_t at = g.alloc(size);
    std::memset(guest_span(c, at, size), 0, size);
    return at;
  }

  // A stage with an image on layer 0, colour kind 1, alpha kind 0 and layer 0 coordinates kind 3.
  uint32_t stage(uint32_t state = 0x65) {
    const uint32_t s = zeroed(ShaderStage::kSize);
    w32(c, s + ShaderStage::kInUse, 1);
    w32(c, s + ShaderStage::layer(0) + TextureLayer::kImages, 0x4000);
    w32(c, s + ShaderStage::layer(0) + TextureLayer::kCoordSource, 3);
    w32(c, s + ShaderStage::kColorSource, 1);
    w32(c, s + ShaderStage::kGlStateWord, state);
    return s;
  }
  void two_textures(uint32_t s, uint32_t mode) {
    w32(c, s + ShaderStage::layer(1) + TextureLayer::kImages, 0x4100);
    w32(c, s + ShaderStage::layer(1) + TextureLayer::kCoordSource, 2);
    w32(c, s + ShaderStage::kMultitextureMode, mode);
  }

  // The batch's stage list.
  void use_stages(const std::vector<uint32_t>& stages) {
    const uint32_t list = zeroed(4 * kMaxShaderStages);
    for (size_t k = 0; k < stages.size(); ++k) w32(c, list + 4 * static_cast<uint32_t>(k), stages[k]);
    w32(c, Tess::at(Tess::kStages), list);
    w32(c, Tess::at(Tess::kNumStages), static_cast<uint32_t>(stages.size()));
  }

  // n vertexes at (i, 0, 0) and their colours, texture coordinates and normals (0, 0, 1).
  void vertexes(int32_t n) {
    w32(c, Tess::at(Tess::kNumVertexes), static_cast<uint32_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t k = static_cast<uint32_t>(i);
      position(k, static_cast<float>(i), 0, 0);
      normal(k, 0, 0, 1);
      for (uint32_t j = 0; j < 4; ++j)
        g.f32(Tess::at(Tess::kTexCoords) + 16 * k + 4 * j, static_cast<float>(10 * i + j));
      w32(c, Tess::at(Tess::kVertexColors) + 4 * k, 0x40302010u + k);
    }
  }
  void position(uint32_t i, float x, float y, float z) {
    g.f32(Tess::at(Tess::kPositions) + 16 * i, x);
    g.f32(Tess::at(Tess::kPositions) + 16 * i + 4, y);
    g.f32(Tess::at(Tess::kPositions) + 16 * i + 8, z);
  }
  void normal(uint32_t i, float x, float y, float z) {
    g.f32(Tess::at(Tess::kNormals) + 16 * i, x);
    g.f32(Tess::at(Tess::kNormals) + 16 * i + 4, y);
    g.f32(Tess::at(Tess::kNormals) + 16 * i + 8, z);
  }
  void indexes(const std::vector<uint32_t>& list) {
    for (size_t k = 0; k < list.size(); ++k) w32(c, Tess::at(Tess::kIndexes) + 4 * static_cast<uint32_t>(k), list[k]);
    w32(c, Tess::at(Tess::kNumIndexes), static_cast<uint32_t>(list.size()));
  }

  void set_variable(uint32_t cell, int32_t value) {
    w32(c, r32(c, cell) + ConsoleVariable::kInteger, static_cast<uint32_t>(value));
  }
  uint32_t colour(uint32_t i) { return r32(c, kStageColorsAt + 4 * i); }
  float coord(uint32_t unit_array, uint32_t i, uint32_t k) { return load<float>(c, unit_array + 8 * i + 4 * k); }
};

}  // namespace recomp::engine::testing
