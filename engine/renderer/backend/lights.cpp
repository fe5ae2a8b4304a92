// The dynamic-light pass: each scene light whose bit the batch carries is projected onto the
// batch's vertexes as the light image, and the triangles it reaches are drawn once more.
#include <cmath>

#include "engine/renderer/backend/stages_internal.h"

namespace recomp::engine {

namespace stage_code {

// The pass's work arrays, on the guest stack for one call.
struct LightWork {
  static constexpr uint32_t kClipBits = 0;   // uint8[1000]
  static constexpr uint32_t kColors = 1000;  // uint8[4][1000]
  static constexpr uint32_t kCoords = 5000;  // float[2][1000]
  static constexpr uint32_t kHits = 13000;   // uint32[6000]
  static constexpr uint32_t kSize = 37056;   // the routine's locals
};
inline constexpr uint8_t kBelowS = 1, kAboveS = 2, kBelowT = 4, kAboveT = 8;
inline constexpr uint32_t kAdditiveLight = 4;  // SceneLight word: the second blend
inline constexpr uint32_t kLightState = 0x823, kAdditiveLightState = 0x824;

inline int32_t rounded(CpuContext& c, double v) {
  return call_c<int32_t>(c, service::kRoundFloatToInt, static_cast<float>(v));
}

// Projects light `light` onto every vertex: coordinates, clip bits and colours into `work`.
void project_light(CpuContext& c, uint32_t light, uint32_t work, int32_t n) {
  const double radius = ldf(c, light + SceneLight::kIntensity);
  const double scale = static_cast<float>(ldf(c, kLightTextureScale) / radius);
  const double centre = load<double>(c, kRoundingAddend);
  const double low = ldf(c, kFloatZero), high = ldf(c, kFloatOne);
  const double brightness = ldf(c, kLightBrightnessScale), byte_scale = ldf(c, kColorByteScale);
  double origin[3], colour[3];
  for (uint32_t k = 0; k < 3; ++k) {
    origin[k] = ldf(c, light + SceneLight::kLocalOrigin + 4 * k);
    colour[k] = static_cast<float>(ldf(c, light + SceneLight::kColor + 4 * k) * byte_scale);
  }
  const uint32_t counter = kBackEndCounters + kCounterLitVertexes;
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t index = static_cast<uint32_t>(i);
    w32(c, counter, r32(c, counter) + 1);
    const uint32_t p = kPositions + kVertexStride * index, nrm = kNormals + kVertexStride * index;
    double d[3], normal[3];
    for (uint32_t k = 0; k < 3; ++k) {
      d[k] = static_cast<float>(origin[k] - ldf(c, p + 4 * k));
      normal[k] = ldf(c, nrm + 4 * k);
    }
    const double ax = std::fabs(normal[0]), ay = std::fabs(normal[1]), az = std::fabs(normal[2]);
    // The axis the normal points along most: s, t come from the other two (ties go to y, then z).
    uint32_t u = 0, v = 1;
    if (greater(ax, ay) && less(az, ax)) {
      u = 1, v = 2;
    } else if (const x87::Order o = x87::cmp(ax, ay);
               (o == x87::Order::Less || o == x87::Order::Equal) && less(az, ay)) {
      u = 0, v = 2;
    }
    const uint32_t st = work + LightWork::kCoords + 8 * index;
    stf(c, st, d[u] * scale + centre);
    stf(c, st + 4, d[v] * scale + centre);
    const double s = ldf(c, st), t = ldf(c, st + 4);
    uint8_t clip = 0;
    if (less(s, low)) {
      clip |= kBelowS;
    } else if (greater(s, high)) {
      clip |= kAboveS;
    }
    if (less(t, low)) {
      clip |= kBelowT;
    } else if (greater(t, high)) {
      clip |= kAboveT;
    }
    w8(c, work + LightWork::kClipBits + index, clip);

    const double e = normal[0] * d[0] + normal[1] * d[1] + normal[2] * d[2];
    double m = 0;
    if (!greater(e, radius) && !less(e, -radius)) m = (radius - std::fabs(e)) * scale * brightness;
    const uint32_t out = work + LightWork::kColors + 4 * index;
    for (uint32_t k = 0; k < 3; ++k) w8(c, out + k, static_cast<uint8_t>(rounded(c, m * colour[k]) & 0xff));
    w8(c, out + 3, 255);
  }
}

// The triangles not wholly outside one edge of the texture square; their index count.
uint32_t gather_hits(CpuContext& c, uint32_t work) {
  const int32_t triangles = (word(c, Tess::at(Tess::kNumIndexes)) + 2) / 3;
  uint32_t hits = 0;
  for (int32_t t = 0; t < triangles; ++t) {
    const uint32_t at = kIndexes + 12 * static_cast<uint32_t>(t);
    uint8_t all = 0xff;
    for (uint32_t k = 0; k < 3; ++k) all &= r8(c, work + LightWork::kClipBits + r32(c, at + 4 * k));
    if (all != 0) continue;
    for (uint32_t k = 0; k < 3; ++k) w32(c, work + LightWork::kHits + 4 * (hits + k), r32(c, at + 4 * k));
    hits += 3;
  }
  return hits;
}

}  // namespace stage_code

void ProjectBatchLights(CpuContext& c) {
  using namespace stage_code;
  const int32_t count = word(c, kBackEndLightCount);
  if (count == 0) return;
  const uint32_t lights = r32(c, kBackEndLights);
  const uint32_t mask = r32(c, Tess::at(Tess::kLightMask));
  Local work(c, LightWork::kSize);
  for (int32_t l = 0; l < count; ++l) {
    if ((mask & (1u << (static_cast<uint32_t>(l) & 31))) == 0) continue;  // the shift counts modulo 32
    const uint32_t light = lights + SceneLight::kSize * static_cast<uint32_t>(l);
    project_light(c, light, work.address(), num_vertexes(c));
    const uint32_t hits = gather_hits(c, work.address());
    if (hits == 0) continue;

    call_gl(c, kGlEnableClientStateCell, kGlTexCoordArray);
    call_gl(c, kGlTexCoordPointerCell, 2u, kGlFloat, 0u, work.address() + LightWork::kCoords);
    call_gl(c, kGlEnableClientStateCell, kGlColorArray);
    call_gl(c, kGlColorPointerCell, 4u, kGlUnsignedByte, 0u, work.address() + LightWork::kColors);
    call_c(c, service::kBindImage, r32(c, kLightImage));
    const bool additive = (r32(c, light + SceneLight::kWord) & kAdditiveLight) != 0;
    call_c(c, service::kSetRenderState, additive ? kAdditiveLightState : kLightState);
    call_c(c, service::kDrawBatchElements, hits, work.address() + LightWork::kHits);
    for (uint32_t field : {kCounterLitIndexes, kCounterLightIndexes}) {
      const uint32_t at = kBackEndCounters + field;
      w32(c, at, r32(c, at) + hits);
    }
  }
}

}  // namespace recomp::engine
