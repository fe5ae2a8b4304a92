// The stage functions a batch is drawn with: the generic one, which computes every stage's colours
// and coordinates and picks a one- or two-texture draw, and the two fast ones that point the
// arrays straight at the batch data.
#include "engine/renderer/backend/stages_internal.h"
#include "modules/framework/module.h"

namespace recomp::engine {

namespace stage_code {

inline constexpr uint32_t kStageSlots = 8;
inline constexpr uint32_t kMultiplyTextures = 1, kAddTextures = 2;
inline constexpr uint32_t kLightmappedState = 0x100;
inline constexpr int32_t kViewLevelAlpha = 19, kInvertedViewLevelAlpha = 20;

uint32_t stage_word(CpuContext& c, uint32_t stage, uint32_t field) { return r32(c, stage + field); }

void point_colours(CpuContext& c, uint32_t colours) {
  call_gl(c, kGlColorPointerCell, 4u, kGlUnsignedByte, 0u, colours);
}
void point_coords(CpuContext& c, uint32_t coords, uint32_t stride) {
  call_gl(c, kGlTexCoordPointerCell, 2u, kGlFloat, stride, coords);
}
void point_positions(CpuContext& c) { call_gl(c, kGlVertexPointerCell, 3u, kGlFloat, kVertexStride, kPositions); }

void warn_multitexture_mode(CpuContext& c) {
  renderer_print(c, 3, kMultitextureModeWarning, batch_shader(c) + ShaderRecord::kName);
}

// Unit 0's combiner for a two-texture stage with the four-operand set-up.
void combine_unit0(CpuContext& c, uint32_t mode) {
  w32(c, kGlCombinerSetup, state_bits::kCombineFour);
  if (mode == kMultiplyTextures) {
    tex_env(c, kGlCombineRgb, kGlModulate);
    tex_env(c, kGlSource0Rgb, kGlTexture0);
    tex_env(c, kGlOperand0Rgb, kGlSrcColor);
    tex_env(c, kGlSource1Rgb, kGlTexture1);
    tex_env(c, kGlOperand1Rgb, kGlSrcColor);
  } else if (mode == kAddTextures) {
    tex_env(c, kGlCombineRgb, kGlAdd);
    tex_env(c, kGlSource0Rgb, kGlTexture0);
    tex_env(c, kGlOperand0Rgb, kGlSrcColor);
    tex_env(c, kGlSource1Rgb, kGlZero);
    tex_env(c, kGlOperand1Rgb, kGlOneMinusSrcColor);
    tex_env(c, kGlSource2Rgb, kGlTexture1);
    tex_env(c, kGlOperand2Rgb, kGlSrcColor);
    tex_env(c, kGlSource3Rgb, kGlZero);
    tex_env(c, kGlOperand3Rgb, kGlOneMinusSrcColor);
  } else {
    warn_multitexture_mode(c);
  }
}

// Unit 1's environment for a two-texture stage.
void environment_unit1(CpuContext& c, uint32_t stage, uint32_t state, uint32_t mode) {
  if ((state & state_bits::kCombineFour) != 0) {
    w32(c, kGlCombinerSetup, state_bits::kCombineFour);
    call_c(c, service::kSetTextureEnvMode, kGlCombine);
    tex_env(c, kGlCombineRgb, kGlInterpolate);
    tex_env(c, kGlSource0Rgb, kGlPrimaryColor);
    tex_env(c, kGlOperand0Rgb, kGlSrcColor);
    tex_env(c, kGlSource1Rgb, kGlPrevious);
    tex_env(c, kGlOperand1Rgb, kGlSrcColor);
    tex_env(c, kGlSource2Rgb, kGlPrimaryColor);
    tex_env(c, kGlOperand2Rgb, kGlSrcAlpha);
  } else if (variable_on(c, kLightmapDisplayVariable) &&
             r32(c, layer_of(stage, 1) + TextureLayer::kShowsLightmap) != 0) {
    call_c(c, service::kSetTextureEnvMode, kGlReplace);
  } else if (mode == kMultiplyTextures) {
    call_c(c, service::kSetTextureEnvMode, kGlModulate);
  } else if (mode == kAddTextures) {
    call_c(c, service::kSetTextureEnvMode, kGlAdd);
  } else {
    warn_multitexture_mode(c);
  }
}

void draw_two_textures(CpuContext& c, uint32_t stage) {
  const uint32_t state = stage_word(c, stage, ShaderStage::kGlStateWord);
  const uint32_t mode = stage_word(c, stage, ShaderStage::kMultitextureMode) & 3;
  call_c(c, service::kSetRenderState, state);
  point_coords(c, stage_coords(0), 0);
  call_c(c, service::kBindLayerImage, layer_of(stage, 0));
  if ((state & state_bits::kCombineFour) != 0) combine_unit0(c, mode);

  call_c(c, service::kSelectTextureUnit, 1);
  call_gl(c, kGlEnableCell, kGlTexture2D);
  call_gl(c, kGlEnableClientStateCell, kGlTexCoordArray);
  environment_unit1(c, stage, state, mode);
  point_coords(c, stage_coords(1), 0);
  call_c(c, service::kBindLayerImage, layer_of(stage, 1));
  draw_batch_indexes(c);

  call_gl(c, kGlDisableCell, kGlTexture2D);
  call_gl(c, kGlDisableClientStateCell, kGlTexCoordArray);
  call_c(c, service::kSelectTextureUnit, 0);
}

void draw_one_texture(CpuContext& c, uint32_t stage, bool bound_once) {
  if (!bound_once) point_coords(c, stage_coords(0), 0);
  const uint32_t layer = layer_of(stage, 0);
  const bool white = r32(c, layer + TextureLayer::kAuxLightmapMark) != 0 && variable_on(c, kLightmapDisplayVariable) &&
                     (variable_on(c, kVertexLightVariable) || word(c, kHardwareType) == kHardwareWithoutLightmapBlend);
  if (white) {
    call_c(c, service::kBindImage, r32(c, kWhiteImage));
  } else {
    call_c(c, service::kBindLayerImage, layer);
  }
  const uint32_t depth_off = r32(c, kView2D) != 0 ? state_bits::kDepthTestOff : 0;
  call_c(c, service::kSetRenderState, stage_word(c, stage, ShaderStage::kGlStateWord) | depth_off);
  draw_batch_indexes(c);
}

// A stage drawn only in some views: detail stages while the detail switch is on, the view-level
// alpha kinds on their side of their bound (a level equal to the bound is drawn).
bool stage_skipped(CpuContext& c, uint32_t stage) {
  if (stage_word(c, stage, ShaderStage::kDetailOnly) != 0 && !variable_on(c, kDetailVariable)) return true;
  const int32_t alpha = static_cast<int32_t>(stage_word(c, stage, ShaderStage::kAlphaSource));
  const double level = ldf(c, kViewAlphaLevel);
  if (alpha == kViewLevelAlpha && less(level, ldf(c, kViewAlphaLowerBound))) return true;
  if (alpha == kInvertedViewLevelAlpha && greater(level, ldf(c, kViewAlphaUpperBound))) return true;
  return false;
}

bool shows_lightmap(CpuContext& c, uint32_t stage) {
  return r32(c, layer_of(stage, 0) + TextureLayer::kShowsLightmap) != 0 ||
         r32(c, layer_of(stage, 1) + TextureLayer::kShowsLightmap) != 0 ||
         r32(c, layer_of(stage, 0) + TextureLayer::kAuxLightmapMark) != 0;
}

uint32_t first_stage(CpuContext& c) { return r32(c, r32(c, Tess::at(Tess::kStages))); }

}  // namespace stage_code

void DrawStagesGeneric(CpuContext& c) {
  using namespace stage_code;
  const uint32_t shader = batch_shader(c);
  call_c(c, service::kDeformBatchGeometry);
  if (const int32_t fog = word(c, Tess::at(Tess::kFogNumber)); fog != 0) {
    const uint32_t flags = r32(c, shader + ShaderRecord::kFogListFlags);
    if ((flags & (fog == kGlobalFog ? kGlobalFogList : kFogList)) != 0) call_c(c, service::kComputeBatchFogFactors);
  }
  log_shader_line(c, kGenericStageLogFormat);
  call_c(c, service::kSetCullMode, r32(c, shader + ShaderRecord::kCullMode));
  const bool offset = r32(c, shader + ShaderRecord::kUsesPolygonOffset) != 0;
  if (offset) {
    call_gl(c, kGlEnableCell, kGlPolygonOffsetFill);
    call_gl(c, kGlPolygonOffsetCell, variable_float_word(c, kPolygonOffsetFactorVariable),
            variable_float_word(c, kPolygonOffsetUnitsVariable));
  }

  const uint32_t first = first_stage(c);
  const bool bound_once =
      word(c, Tess::at(Tess::kNumStages)) <= 1 && (first == 0 || r32(c, first + ShaderStage::kMultitextureMode) == 0);
  w32(c, kArraysBoundOnce, bound_once ? 1 : 0);
  if (bound_once) {
    call_gl(c, kGlEnableClientStateCell, kGlColorArray);
    point_colours(c, kStageColors);
    call_gl(c, kGlEnableClientStateCell, kGlTexCoordArray);
    point_coords(c, stage_coords(0), 0);
  } else {
    call_gl(c, kGlDisableClientStateCell, kGlColorArray);
    call_gl(c, kGlDisableClientStateCell, kGlTexCoordArray);
  }
  point_positions(c);
  lock_arrays(c);
  if (!bound_once) {
    call_gl(c, kGlEnableClientStateCell, kGlTexCoordArray);
    call_gl(c, kGlEnableClientStateCell, kGlColorArray);
  }

  const uint32_t stages = r32(c, Tess::at(Tess::kStages));
  for (uint32_t k = 0; k < kStageSlots; ++k) {
    const uint32_t stage = r32(c, stages + 4 * k);
    if (stage == 0) break;
    if (stage_skipped(c, stage)) continue;
    call_c<void, kGenerateStageColors>(c, stage);
    call_c<void, kGenerateStageCoords>(c, stage);
    if (!bound_once) {
      call_gl(c, kGlEnableClientStateCell, kGlColorArray);
      point_colours(c, kStageColors);
    }
    if (r32(c, layer_of(stage, 1) + TextureLayer::kImages) != 0) {
      draw_two_textures(c, stage);
    } else {
      draw_one_texture(c, stage, bound_once);
    }
    if (variable_on(c, kLightmapDisplayVariable) && shows_lightmap(c, stage)) break;
  }

  project_lights_if_wanted(c);
  unlock_arrays(c);
  if (offset) call_gl(c, kGlDisableCell, kGlPolygonOffsetFill);
}

void DrawVertexLitStage(CpuContext& c) {
  using namespace stage_code;
  const uint32_t shader = batch_shader(c);
  if (const uint32_t routine = r32(c, kEntityLightingRoutine); routine != 0) {
    call_c(c, routine, kStageColors);
  } else {
    call_c(c, service::kLightVerticesFromEntity, kStageColors);
  }
  log_shader_line(c, kVertexLitStageLogFormat);
  call_c(c, service::kSetCullMode, r32(c, shader + ShaderRecord::kCullMode));
  call_gl(c, kGlEnableClientStateCell, kGlColorArray);
  call_gl(c, kGlEnableClientStateCell, kGlTexCoordArray);
  point_colours(c, kStageColors);
  point_coords(c, kTexCoords, kVertexStride);
  point_positions(c);
  lock_arrays(c);
  const uint32_t stage = first_stage(c);
  call_c(c, service::kBindLayerImage, layer_of(stage, 0));
  call_c(c, service::kSetRenderState, stage_word(c, stage, ShaderStage::kGlStateWord));
  draw_batch_indexes(c);
  project_lights_if_wanted(c);
  unlock_arrays(c);
}

void DrawLightmappedStage(CpuContext& c) {
  using namespace stage_code;
  const uint32_t shader = batch_shader(c);
  log_shader_line(c, kLightmappedStageLogFormat);
  call_c(c, service::kSetCullMode, r32(c, shader + ShaderRecord::kCullMode));
  call_c(c, service::kSetRenderState, kLightmappedState);
  point_positions(c);
  call_gl(c, kGlEnableClientStateCell, kGlColorArray);
  point_colours(c, kConstantColors);

  const uint32_t stage = first_stage(c);
  call_c(c, service::kSelectTextureUnit, 0);
  call_gl(c, kGlEnableClientStateCell, kGlTexCoordArray);
  call_c(c, service::kBindLayerImage, layer_of(stage, 0));
  point_coords(c, kTexCoords, kVertexStride);

  call_c(c, service::kSelectTextureUnit, 1);
  call_gl(c, kGlEnableCell, kGlTexture2D);
  // The stage's own mode is not looked at: the fast function always multiplies.
  call_c(c, service::kSetTextureEnvMode, variable_on(c, kLightmapDisplayVariable) ? kGlReplace : kGlModulate);
  call_c(c, service::kBindLayerImage, layer_of(stage, 1));
  call_gl(c, kGlEnableClientStateCell, kGlTexCoordArray);
  point_coords(c, kTexCoords + kSecondPair, kVertexStride);

  lock_arrays(c);
  draw_batch_indexes(c);
  call_gl(c, kGlDisableCell, kGlTexture2D);
  call_gl(c, kGlDisableClientStateCell, kGlTexCoordArray);
  call_c(c, service::kSelectTextureUnit, 0);
  project_lights_if_wanted(c);
  unlock_arrays(c);
}

std::vector<DispatchEntry> renderer_backend_stage_entries() {
  return {kDrawStagesGeneric,   kProjectBatchLights, kGenerateStageColors,
          kGenerateStageCoords, kDrawVertexLitStage, kDrawLightmappedStage};
}

}  // namespace recomp::engine
