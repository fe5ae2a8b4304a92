// A stage's texture coordinates for one draw: per layer with an image, the generation kind, then
// the layer's modifiers in their order, both dispatched through the image's switch tables.
#include <array>

#include "engine/platform/jump_table.h"
#include "engine/renderer/backend/stages_internal.h"

namespace recomp::engine {

namespace stage_code {

inline uint32_t vertex_at(uint32_t array, int32_t i) { return array + kVertexStride * static_cast<uint32_t>(i); }
inline uint32_t pair_at(uint32_t array, int32_t i) { return array + 8 * static_cast<uint32_t>(i); }

void copy_pairs(CpuContext& c, uint32_t from, uint32_t to, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    w32(c, pair_at(to, i), r32(c, vertex_at(from, i)));
    w32(c, pair_at(to, i) + 4, r32(c, vertex_at(from, i) + 4));
  }
}

// s and t as the position's dot products with the layer's two vectors.
void project_positions(CpuContext& c, uint32_t vectors, uint32_t to, int32_t n) {
  double p[3], q[3];
  for (uint32_t k = 0; k < 3; ++k) {
    p[k] = ldf(c, vectors + 4 * k);
    q[k] = ldf(c, vectors + 12 + 4 * k);
  }
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t at = vertex_at(kPositions, i);
    const double x = ldf(c, at), y = ldf(c, at + 4), z = ldf(c, at + 8);
    stf(c, pair_at(to, i), x * p[0] + y * p[1] + z * p[2]);
    stf(c, pair_at(to, i) + 4, x * q[0] + y * q[1] + z * q[2]);
  }
}

// False when the kind is unknown: the routine stops there.
bool generate_layer(CpuContext& c, uint32_t layer, uint32_t to, int32_t n) {
  namespace b = stage_tables::coord;
  static constexpr std::array<JumpBranch<uint32_t>, 6> kBranches{{
      {b::kZero, b::kZero},
      {b::kLightmap, b::kLightmap},
      {b::kTexture, b::kTexture},
      {b::kReflection, b::kReflection},
      {b::kFog, b::kFog},
      {b::kVectors, b::kVectors},
  }};
  const int32_t source = word(c, layer + TextureLayer::kCoordSource);
  const uint32_t kind = static_cast<uint32_t>(source) - 1;
  if (kind >= stage_tables::kCoordKinds) {
    renderer_print(c, 1, kCoordSourceWarning, source, batch_shader(c) + ShaderRecord::kName);
    return false;
  }
  switch (jump_branch<uint32_t>(c, stage_tables::kCoordTable, stage_tables::kCoordKinds, kind, kBranches)) {
    case b::kZero:
      for (int32_t i = 0; i < n; ++i) w64(c, pair_at(to, i), 0);
      break;
    case b::kLightmap:
      copy_pairs(c, kTexCoords + kSecondPair, to, n);
      break;
    case b::kTexture:
      copy_pairs(c, kTexCoords, to, n);
      break;
    case b::kReflection:
      call_c(c, service::kComputeReflectionCoords, to);
      break;
    case b::kFog:
      call_c(c, service::kComputeFogCoords, to);
      break;
    case b::kVectors:
      project_positions(c, layer + TextureLayer::kCoordSourceVectors, to, n);
      break;
    default:
      break;
  }
  return true;
}

void modify_layer(CpuContext& c, uint32_t layer, uint32_t to) {
  namespace b = stage_tables::modifier;
  using M = CoordModifierRecord;
  static constexpr std::array<JumpBranch<uint32_t>, 11> kBranches{{
      {b::kTransform, b::kTransform},
      {b::kTurbulent, b::kTurbulent},
      {b::kScale, b::kScale},
      {b::kStretch, b::kStretch},
      {b::kRotate, b::kRotate},
      {b::kEntityScroll, b::kEntityScroll},
      {b::kViewOffset, b::kViewOffset},
      {b::kNormalScale, b::kNormalScale},
      {b::kScroll, b::kScroll},
      {b::kOffset, b::kOffset},
      {b::kEnd, b::kEnd},
  }};
  // The count is read again after every modifier, as the routine does.
  for (int32_t j = 0; j < word(c, layer + TextureLayer::kNumCoordModifiers); ++j) {
    const uint32_t m = r32(c, layer + TextureLayer::kCoordModifiers) + M::kSize * static_cast<uint32_t>(j);
    const uint32_t kind = r32(c, m + M::kKind);
    if (kind >= stage_tables::kModifierKinds) continue;
    switch (jump_branch<uint32_t>(c, stage_tables::kModifierTable, stage_tables::kModifierKinds, kind, kBranches)) {
      case b::kTransform:
        call_c(c, service::kTransformCoords, m, to);
        break;
      case b::kTurbulent:
        call_c(c, service::kTurbulateCoords, m + M::kWave, to);
        break;
      case b::kScale:
        call_c(c, service::kScaleCoords, m + M::kScale, to);
        break;
      case b::kStretch:
        call_c(c, service::kStretchCoords, m + M::kWave, to);
        break;
      case b::kRotate:
        call_c(c, service::kRotateCoords, r32(c, m + M::kRotate), to);
        break;
      case b::kEntityScroll:
        call_c(c, service::kScrollCoords, r32(c, kBackEndEntity) + SceneEntity::kTextureShift, to);
        break;
      case b::kViewOffset:
        call_c(c, service::kOffsetCoordsByView, m + M::kViewOffset, to);
        break;
      case b::kNormalScale:
        call_c(c, service::kScaleCoordsByNormals, m + M::kScale, to);
        break;
      case b::kScroll:
        call_c(c, service::kScrollCoords, m + M::kScroll, to);
        break;
      case b::kOffset:
        call_c(c, service::kOffsetCoords, m + M::kScroll, to);
        break;
      case b::kEnd:
        j = kMaxCoordModifiers;  // a layer holds no more
        break;
      default:
        break;
    }
  }
}

}  // namespace stage_code

void GenerateStageCoords(CpuContext& c, uint32_t stage) {
  using namespace stage_code;
  const int32_t n = num_vertexes(c);
  for (uint32_t b = 0; b < 2; ++b) {
    const uint32_t layer = layer_of(stage, b);
    if (r32(c, layer + TextureLayer::kImages) == 0) return;
    const uint32_t to = stage_coords(b);
    if (!generate_layer(c, layer, to, n)) return;
    modify_layer(c, layer, to);
  }
}

}  // namespace recomp::engine
