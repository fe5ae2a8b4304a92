// The export table's questions about a model: a tag between two frames, bounds, radius and the
// definition behind it. A bad handle answers for the placeholder record 0.
#include "engine/renderer/models/internal.h"
#include "modules/crt/api.h"
#include "modules/framework/math.h"

namespace recomp::engine {

namespace {

using namespace models;

constexpr uint32_t kSpriteSizeFactor = kFloatHalf;  // the same float of the image
constexpr uint32_t kNoDataRadius = kFloatZero;

// SpriteRecord fields (owned by the scene-building code that makes sprites).
constexpr uint32_t kSpriteWidth = 0;
constexpr uint32_t kSpriteHeight = 4;
constexpr uint32_t kSpriteScale = 16;

uint32_t model_of(CpuContext& c, int32_t handle) { return call_c<uint32_t, kGetIndexedRecord112>(c, handle); }

// The tag named `name` in frame `frame` of the mesh, 0 when there is none.
uint32_t find_tag(CpuContext& c, uint32_t mesh, int32_t frame, uint32_t name) {
  const int32_t frames = word(c, mesh + MeshFile::kNumFrames);
  if (frame >= frames) frame = frames - 1;
  if (frame < 0) {
    // Only the top is clamped where the frame comes from; below the first frame lies no tag.
    note_mended("InterpolateModelTag", "a negative frame number read as frame 0");
    frame = 0;
  }
  const int32_t tags = word(c, mesh + MeshFile::kNumTags);
  const uint32_t group = mesh + r32(c, mesh + MeshFile::kOfsTags) + MeshTag::kSize * static_cast<uint32_t>(frame * tags);
  for (int32_t k = 0; k < tags; ++k) {
    const uint32_t tag = group + MeshTag::kSize * static_cast<uint32_t>(k);
    if (crt::api<crt::EngineCrt>::strcmp(c, tag + MeshTag::kName, name) == 0) return tag;
  }
  return 0;
}

// A sprite's half extents.
void sprite_extents(CpuContext& c, uint32_t sprite, double& a, double& b) {
  const double f = ldf(c, kSpriteSizeFactor);
  const double scale = ldf(c, sprite + kSpriteScale);
  a = ldf(c, sprite + kSpriteWidth) * scale * f;
  b = ldf(c, sprite + kSpriteHeight) * scale * f;
}

// The largest distance from the origin of the box's eight corners.
double corner_radius(CpuContext& c, uint32_t mins, uint32_t maxs) {
  Local corner(c, 12);
  double radius = 0;
  for (uint32_t i = 0; i < 8; ++i) {
    for (uint32_t k = 0; k < 3; ++k) w32(c, corner.address() + 4 * k, r32(c, ((i >> k) & 1 ? maxs : mins) + 4 * k));
    const double length = call_c<double, fw::kVec3Magnitude<EngineFw>>(c, corner.address());
    if (length > radius) radius = length;
  }
  return radius;
}

uint32_t first_frame(CpuContext& c, uint32_t mesh) { return mesh + r32(c, mesh + MeshFile::kOfsFrames); }

void copy3(CpuContext& c, uint32_t to, uint32_t from) {
  for (uint32_t k = 0; k < 12; k += 4) w32(c, to + k, r32(c, from + k));
}

}  // namespace

int32_t InterpolateModelTag(CpuContext& c, uint32_t out, int32_t handle, int32_t start, int32_t end, float fraction,
                            uint32_t tag) {
  const uint32_t mesh = r32(c, model_of(c, handle) + RenderModel::kLodMeshes);
  const uint32_t from = mesh != 0 ? find_tag(c, mesh, start, tag) : 0;
  const uint32_t to = mesh != 0 ? find_tag(c, mesh, end, tag) : 0;
  if (from == 0 || to == 0) {
    call_c<void, fw::kSetIdentityAxis<EngineFw>>(c, out + MeshTag::kAxis - MeshTag::kOrigin);
    for (uint32_t k = 0; k < 12; k += 4) w32(c, out + k, 0);
    return 0;
  }
  const double back = load<double>(c, kDoubleOne) - static_cast<double>(fraction);
  for (uint32_t k = 0; k < 12; k += 4)
    for (uint32_t field = 0; field < 48; field += 12) {
      const uint32_t at = MeshTag::kOrigin + field + k;
      stf(c, out + field + k, ldf(c, to + at) * fraction + ldf(c, from + at) * back);
    }
  for (uint32_t axis = 12; axis < 48; axis += 12) call_c<double, fw::kVec3MakeUnit<EngineFw>>(c, out + axis);
  // The upper half of the first axis's address, the last unit test's status word below it.
  const uint32_t result = ((out + 12) & 0xffff0000u) | (c.eax & 0xffffu);
  return static_cast<int32_t>(result != 0 ? result : 1);
}

void InterpolateModelTagExit(CpuContext& c) {
  c.edi = pop(c);
  c.esi = pop(c);
  c.ebp = pop(c);
  c.ebx = pop(c);
  ret(c);
}

void GetRenderModelBounds(CpuContext& c, int32_t handle, uint32_t mins, uint32_t maxs) {
  const uint32_t model = model_of(c, handle);
  const uint32_t brush = r32(c, model + RenderModel::kBrushModel);
  const int32_t type = word(c, model + RenderModel::kType);
  const uint32_t mesh = r32(c, model + RenderModel::kLodMeshes);
  if (brush != 0) {
    copy3(c, mins, brush);
    copy3(c, maxs, brush + 12);
  } else if (type == model_type::kDefinition) {
    call_renderer_import(c, renderer_import::kModelService31, r32(c, model + RenderModel::kDefinitionHandle), 1.0f, mins,
                         maxs);  // GetModelDefinitionBounds
  } else if (type == model_type::kSprite) {
    double a = 0, b = 0;
    sprite_extents(c, r32(c, model + RenderModel::kSprite), a, b);
    stf(c, mins, -a);
    stf(c, mins + 4, -b);
    stf(c, mins + 8, 0.0);
    stf(c, maxs, a);
    stf(c, maxs + 4, b);
    stf(c, maxs + 8, 0.0);
  } else if (mesh != 0) {
    copy3(c, mins, first_frame(c, mesh) + MeshFrame::kMins);
    copy3(c, maxs, first_frame(c, mesh) + MeshFrame::kMaxs);
  } else {
    for (uint32_t k = 0; k < 12; k += 4) {
      w32(c, mins + k, 0);
      w32(c, maxs + k, 0);
    }
  }
}

double GetRenderModelRadius(CpuContext& c, int32_t handle) {
  const uint32_t model = model_of(c, handle);
  const uint32_t brush = r32(c, model + RenderModel::kBrushModel);
  const int32_t type = word(c, model + RenderModel::kType);
  const uint32_t mesh = r32(c, model + RenderModel::kLodMeshes);
  if (brush != 0) return corner_radius(c, brush, brush + 12);
  if (type == model_type::kDefinition)
    return call_renderer_import<double>(c, renderer_import::kModelService32,
                                        r32(c, model + RenderModel::kDefinitionHandle));  // GetModelDefinitionRadius
  if (type == model_type::kSprite) {
    double a = 0, b = 0;
    sprite_extents(c, r32(c, model + RenderModel::kSprite), a, b);
    return a <= b ? b : a;
  }
  if (mesh != 0) return corner_radius(c, first_frame(c, mesh) + MeshFrame::kMins, first_frame(c, mesh) + MeshFrame::kMaxs);
  return ldf(c, kNoDataRadius);
}

int32_t GetRenderModelData(CpuContext& c, int32_t handle) {
  const uint32_t model = model_of(c, handle);
  if (word(c, model + RenderModel::kType) != model_type::kDefinition) return -1;
  return word(c, model + RenderModel::kDefinitionHandle);
}

}  // namespace recomp::engine
