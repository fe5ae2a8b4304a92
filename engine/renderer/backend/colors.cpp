// A stage's vertex colours for one draw: the colour pass, the alpha pass and the fog adjustment,
// the first two dispatched through the image's switch tables.
#include <array>

#include "engine/platform/jump_table.h"
#include "engine/renderer/backend/stages_internal.h"

namespace recomp::engine {

namespace stage_code {

inline constexpr uint32_t kOpaqueWhite = 0xffffffff;
inline constexpr int32_t kWhiteKind = 1, kVertexKind = 6, kEntityLitKind = 10;

inline uint32_t colour_at(uint32_t array, int32_t i) { return array + 4 * static_cast<uint32_t>(i); }

void fill_colour_words(CpuContext& c, int32_t n, uint32_t value) {
  for (int32_t i = 0; i < n; ++i) w32(c, colour_at(kStageColors, i), value);
}

void copy_vertex_colours(CpuContext& c, int32_t n) {
  for (int32_t i = 0; i < n; ++i) w32(c, colour_at(kStageColors, i), r32(c, colour_at(kVertexColors, i)));
}

// Red, green and blue of the vertex colours, inverted when asked, scaled by the light scale
// unless it is the unit; alpha stays as the previous pass left it.
void scale_vertex_colours(CpuContext& c, int32_t n, bool inverted) {
  const double scale = ldf(c, kLightScale);
  const bool unit = equal(scale, ldf(c, kFloatOne));
  for (int32_t i = 0; i < n; ++i) {
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t channel = r8(c, colour_at(kVertexColors, i) + k);
      const uint32_t v = inverted ? 255 - channel : channel;
      w8(c, colour_at(kStageColors, i) + k, unit ? static_cast<uint8_t>(v) : truncated_byte(c, v * scale));
    }
  }
}

void colour_pass(CpuContext& c, uint32_t stage, int32_t n) {
  namespace b = stage_tables::color;
  static constexpr std::array<JumpBranch<uint32_t>, 15> kBranches{{
      {b::kWhite, b::kWhite},
      {b::kLightScaleGrey, b::kLightScaleGrey},
      {b::kEntityLighting, b::kEntityLighting},
      {b::kVertex, b::kVertex},
      {b::kVertexCopy, b::kVertexCopy},
      {b::kInvertedVertex, b::kInvertedVertex},
      {b::kFogFactors, b::kFogFactors},
      {b::kFogColor, b::kFogColor},
      {b::kWaveform, b::kWaveform},
      {b::kWaveformConstant, b::kWaveformConstant},
      {b::kEntity, b::kEntity},
      {b::kInvertedEntity, b::kInvertedEntity},
      {b::kConstant, b::kConstant},
      {b::kDrawColor, b::kDrawColor},
      {b::kNone, b::kNone},
  }};
  const uint32_t kind = r32(c, stage + ShaderStage::kColorSource) - 1;
  if (kind >= stage_tables::kColorKinds) return;
  switch (jump_branch<uint32_t>(c, stage_tables::kColorTable, stage_tables::kColorKinds, kind, kBranches)) {
    case b::kWhite:
      fill_colour_words(c, n, kOpaqueWhite);
      break;
    case b::kLightScaleGrey:
      fill_colour_words(c, n, r8(c, kLightScaleByte) * 0x01010101u);
      break;
    case b::kEntityLighting:
      if (const uint32_t routine = r32(c, kEntityLightingRoutine); routine != 0) call_c(c, routine, kStageColors);
      break;
    case b::kVertex:
      if (word(c, Tess::at(Tess::kVertexColorsSet)) == 0) {
        renderer_print(c, 3, kMissingVertexColorsWarning, batch_shader(c) + ShaderRecord::kName);
      } else if (equal(ldf(c, kLightScale), ldf(c, kFloatOne))) {
        copy_vertex_colours(c, n);
      } else {
        scale_vertex_colours(c, n, false);
      }
      break;
    case b::kVertexCopy:
      copy_vertex_colours(c, n);
      break;
    case b::kInvertedVertex:
      scale_vertex_colours(c, n, true);
      break;
    case b::kFogFactors:
      call_c(c, service::kFillFogColorsWithFactors, kStageColors);
      break;
    case b::kFogColor: {
      const uint32_t fogs = r32(c, r32(c, kWorldPointer) + WorldRecord::kFogs);
      const uint32_t fog = fogs + FogVolume::kSize * r32(c, Tess::at(Tess::kFogNumber));
      fill_colour_words(c, n, r32(c, fog + FogVolume::kColor));
      break;
    }
    case b::kWaveform:
      call_c(c, service::kComputeWaveformColors, stage + ShaderStage::kColorWaveform, kStageColors, 0u);
      break;
    case b::kWaveformConstant:
      call_c(c, service::kComputeWaveformColors, stage + ShaderStage::kColorWaveform, kStageColors,
             stage + ShaderStage::kFixedColor);
      break;
    case b::kEntity:
      call_c(c, service::kFillEntityColors, kStageColors);
      break;
    case b::kInvertedEntity:
      call_c(c, service::kFillInvertedEntityColors, kStageColors);
      break;
    case b::kConstant:
      call_c(c, service::kFillWordColors, kStageColors, stage + ShaderStage::kFixedColor);
      break;
    case b::kDrawColor:
      call_c(c, service::kFillWordColors, kStageColors, kDrawColor);
      break;
    default:
      break;
  }
}

// Alpha by the distance to the view origin: 0 below the lower bound, 255 past the unit.
void portal_alpha(CpuContext& c, int32_t n) {
  const uint32_t shader = batch_shader(c);
  const double divisor = ldf(c, shader + ShaderRecord::kAlphaDistanceDivisor);
  const double lower = ldf(c, kFloatZero), unit = ldf(c, kFloatOne), byte_scale = ldf(c, kColorByteScale);
  Local delta(c, 12);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t p = kPositions + kVertexStride * static_cast<uint32_t>(i);
    for (uint32_t k = 0; k < 3; ++k)
      stf(c, delta.address() + 4 * k, ldf(c, p + 4 * k) - ldf(c, kBackEndViewOrigin + 4 * k));
    const double d = call_c<double, fw::kVec3Magnitude<EngineFw>>(c, delta.address()) / divisor;
    uint8_t alpha;
    if (less(d, lower)) {
      alpha = 0;
    } else if (greater(d, unit)) {
      alpha = 255;
    } else {
      alpha = truncated_byte(c, d * byte_scale);
    }
    w8(c, colour_at(kStageColors, i) + 3, alpha);
  }
}

void alpha_pass(CpuContext& c, uint32_t stage, int32_t n) {
  namespace b = stage_tables::alpha;
  static constexpr std::array<JumpBranch<uint32_t>, 14> kBranches{{
      {b::kOpaque, b::kOpaque},
      {b::kWaveform, b::kWaveform},
      {b::kHighlight, b::kHighlight},
      {b::kEntity, b::kEntity},
      {b::kInvertedEntity, b::kInvertedEntity},
      {b::kVertex, b::kVertex},
      {b::kConstant, b::kConstant},
      {b::kDrawColor, b::kDrawColor},
      {b::kFacing, b::kFacing},
      {b::kGrazing, b::kGrazing},
      {b::kPortal, b::kPortal},
      {b::kViewLevel, b::kViewLevel},
      {b::kInvertedViewLevel, b::kInvertedViewLevel},
      {b::kNone, b::kNone},
  }};
  const uint32_t kind = r32(c, stage + ShaderStage::kAlphaSource);
  if (kind >= stage_tables::kAlphaKinds) return;
  const uint32_t parms = stage + ShaderStage::kAlphaSourceParms;
  const double byte_scale = ldf(c, kColorByteScale);
  switch (jump_branch<uint32_t>(c, stage_tables::kAlphaTable, stage_tables::kAlphaKinds, kind, kBranches)) {
    case b::kOpaque: {
      const int32_t colour = word(c, stage + ShaderStage::kColorSource);
      if (colour == kWhiteKind || colour == kEntityLitKind) break;
      if (colour == kVertexKind && equal(ldf(c, kLightScale), ldf(c, kFloatOne))) break;
      for (int32_t i = 0; i < n; ++i) w8(c, colour_at(kStageColors, i) + 3, 255);
      break;
    }
    case b::kWaveform:
      call_c(c, service::kComputeWaveformAlpha, stage + ShaderStage::kAlphaWaveform, kStageColors);
      break;
    case b::kHighlight:
      call_c(c, service::kComputeHighlightAlpha, kStageColors, r32(c, parms + 4), parms + 8);
      break;
    case b::kEntity:
      call_c(c, service::kFillEntityAlpha, kStageColors);
      break;
    case b::kInvertedEntity:
      call_c(c, service::kFillInvertedEntityAlpha, kStageColors);
      break;
    case b::kVertex:
      for (int32_t i = 0; i < n; ++i) w8(c, colour_at(kStageColors, i) + 3, r8(c, colour_at(kVertexColors, i) + 3));
      break;
    case b::kConstant:
      call_c(c, service::kFillAlpha, kStageColors, uint32_t{r8(c, stage + ShaderStage::kFixedColor + 3)});
      break;
    case b::kDrawColor:
      call_c(c, service::kFillAlpha, kStageColors, uint32_t{r8(c, kDrawColor + 3)});
      break;
    case b::kFacing:
      call_c(c, service::kComputeFacingAlpha, kStageColors, r32(c, parms), r32(c, parms + 4));
      break;
    case b::kGrazing:
      call_c(c, service::kComputeGrazingAlpha, kStageColors, r32(c, parms), r32(c, parms + 4));
      break;
    case b::kPortal:
      portal_alpha(c, n);
      break;
    case b::kViewLevel:
      call_c(c, service::kFillAlpha, kStageColors, uint32_t{truncated_byte(c, ldf(c, kViewAlphaLevel) * byte_scale)});
      break;
    case b::kInvertedViewLevel: {
      const double level = ldf(c, kFloatOne) - ldf(c, kViewAlphaLevel);
      call_c(c, service::kFillAlpha, kStageColors, uint32_t{truncated_byte(c, level * byte_scale)});
      break;
    }
    default:
      break;
  }
}

}  // namespace stage_code

void GenerateStageColors(CpuContext& c, uint32_t stage) {
  using namespace stage_code;
  const int32_t n = num_vertexes(c);
  colour_pass(c, stage, n);
  alpha_pass(c, stage, n);

  const int32_t adjust = word(c, stage + ShaderStage::kFogAdjust);
  if (adjust == 0) return;
  const bool fog_list = r32(c, stage + ShaderStage::kFogListStage) != 0;
  switch (adjust) {
    case 1:
      call_c(c, fog_list ? service::kScaleRGBByFogFactors : service::kScaleRGBByFogCoords, kStageColors);
      break;
    case 2:
      call_c(c, fog_list ? service::kScaleRGBAByFogFactors : service::kScaleRGBAByFogCoords, kStageColors);
      break;
    case 3:
      call_c(c, fog_list ? service::kScaleAlphaByFogFactors : service::kScaleAlphaByFogCoords, kStageColors);
      break;
    default:
      renderer_error(c, "GenerateStageColors", 1, kFogAdjustErrorFormat, adjust);
  }
}

}  // namespace recomp::engine
