// The vertex-colour routines of sphere-lit and flat-lit entities (the grid-lit one is the model
// code's): one colour per batch vertex into the stage's colour array.
#include <algorithm>
#include <cmath>

#include "engine/core/variables/console_variable.h"
#include "engine/renderer/backend/backend.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/scene/scene.h"
#include "engine/renderer/scene_entities/lighting.h"
#include "engine/renderer/scene_entities/surfaces_internal.h"
#include "engine/renderer/view/records.h"
#include "engine/services.h"
#include "engine/utilities/maths/maths.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine {

namespace {

using Tess = TessellationBuffer;

// The six-direction mix of the vertex's normal; darkening lights can leave a channel negative,
// which neither the byte store nor the rescale can take: such channels are clamped to 0.
void mix_sphere_light(CpuContext& c, uint32_t state, uint32_t vertex, double out[3], const char* routine) {
  const uint32_t normal = Tess::at(Tess::kNormals) + 16 * vertex;
  uint32_t slot[3];
  double weight[3];
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t bits = r32(c, normal + 4 * k);
    slot[k] = 2 * k + (bits >> 31);
    weight[k] = std::fabs(ldf(c, normal + 4 * k));
  }
  const uint32_t colors = state + SceneBuildingState::kSphereLightColors;
  const double scale = ldf(c, kColorByteScale);
  for (uint32_t ch = 0; ch < 3; ++ch) {
    double v = weight[0] * ldf(c, colors + 12 * slot[0] + 4 * ch) + weight[1] * ldf(c, colors + 12 * slot[1] + 4 * ch) +
               weight[2] * ldf(c, colors + 12 * slot[2] + 4 * ch);
    if (v > scale) v = scale;
    if (v < 0) {
      note_mended(routine, "negative light channel clamped to 0");
      v = 0;
    }
    out[ch] = v;
  }
}

int32_t trunc32(CpuContext& c, double v) { return static_cast<int32_t>(x87_truncate_to_int64(c, v)); }

}  // namespace

void LightVertexesSphere(CpuContext& c, uint32_t colors) {
  const uint32_t state = scene_building_state(c);
  const int32_t n = batch_fields::vertex_count(c);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t v = static_cast<uint32_t>(i);
    double rgb[3];
    mix_sphere_light(c, state, v, rgb, "LightVertexesSphere");
    for (uint32_t ch = 0; ch < 3; ++ch) w8(c, colors + 4 * v + ch, static_cast<uint8_t>(x87_to_int32(c, rgb[ch]) & 0xFF));
    w8(c, colors + 4 * v + 3, 255);
  }
}

void LightVertexesSphereDynamic(CpuContext& c, uint32_t colors) {
  const uint32_t state = scene_building_state(c);
  const int32_t n = batch_fields::vertex_count(c);
  if (n <= 0) return;
  const uint32_t shift_setting = r32(c, light_setting_slot(c, LightSetting::LightShift));
  const int32_t setting = shift_setting != 0 ? static_cast<int32_t>(r32(c, shift_setting + ConsoleVariable::kInteger)) : 0;
  const uint32_t shift = static_cast<uint32_t>(setting - static_cast<int32_t>(r32(c, kOverbrightBits))) & 31;
  const double scale = static_cast<float>(static_cast<int32_t>(1u << shift));
  const double zero = ldf(c, kFloatZero), byte_scale = ldf(c, kColorByteScale);
  const int32_t light_count = static_cast<int32_t>(r32(c, state + SceneBuildingState::kDynamicLightCount));
  const uint32_t view_lights = r32(c, kBackEndStateRecord + BackEndState::kViewDefinition + SceneDefinition::kLights);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t v = static_cast<uint32_t>(i);
    double rgb[3];
    mix_sphere_light(c, state, v, rgb, "LightVertexesSphereDynamic");
    int32_t ch[3];
    for (uint32_t k = 0; k < 3; ++k) {
      ch[k] = trunc32(c, rgb[k]);
      if (scale != zero) ch[k] = trunc32(c, ch[k] * scale);
    }
    const uint32_t position = Tess::at(Tess::kPositions) + 16 * v, normal = Tess::at(Tess::kNormals) + 16 * v;
    for (int32_t l = 0; l < light_count; ++l) {
      const uint32_t record = state + SceneBuildingState::kDynamicLights + SphereDynamicLight::kSize * static_cast<uint32_t>(l);
      double d[3], f = 0, dd = 0;
      for (uint32_t k = 0; k < 3; ++k) {
        d[k] = static_cast<float>(ldf(c, record + SphereDynamicLight::kPosition + 4 * k) - ldf(c, position + 4 * k));
        f += d[k] * ldf(c, normal + 4 * k);
        dd += d[k] * d[k];
      }
      if (f < zero) continue;
      const uint32_t light = view_lights + SceneLight::kSize * r32(c, record + SphereDynamicLight::kIndex);
      const double r = FastInverseSquareRoot(c, static_cast<float>(dd));
      const double w = ldf(c, light + SceneLight::kIntensity) * r * r * light_constant::kDynamicLightFactor * r * f;
      for (uint32_t k = 0; k < 3; ++k) ch[k] = trunc32(c, ch[k] + ldf(c, light + SceneLight::kColor + 4 * k) * w);
    }
    // Darkening dynamic lights can leave a channel negative: clamped before the rescale.
    if (ch[0] < 0 || ch[1] < 0 || ch[2] < 0) {
      note_mended("LightVertexesSphereDynamic", "negative light channel clamped to 0");
      for (int32_t& k : ch) k = std::max(k, 0);
    }
    if (static_cast<uint32_t>(ch[0] | ch[1] | ch[2]) > 255) {
      const double f = byte_scale / std::max(ch[0], std::max(ch[1], ch[2]));
      for (int32_t& k : ch) k = trunc32(c, k * f);
    }
    for (uint32_t k = 0; k < 3; ++k) w8(c, colors + 4 * v + k, static_cast<uint8_t>(ch[k] & 0xFF));
    w8(c, colors + 4 * v + 3, 255);
  }
}

void LightVertexesWhite(CpuContext& c, uint32_t colors) {
  const int32_t n = batch_fields::vertex_count(c);
  for (int32_t i = 0; i < n; ++i) w32(c, colors + 4 * static_cast<uint32_t>(i), 0xFFFFFFFFu);
}

}  // namespace recomp::engine
