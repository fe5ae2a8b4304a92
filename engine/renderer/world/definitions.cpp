// Model-definition entities: skeletal definitions go on to the skeletal drawing; vertex-animated
// ones are checked, culled and queued here through the definition-surface ring.
#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/view/records.h"
#include "engine/renderer/view/view.h"
#include "engine/renderer/world/model_drawing.h"
#include "engine/renderer/world/models.h"

namespace recomp::engine {

namespace {

struct FramePair {
  uint32_t animation, frame, animation_text, missing_text, frame_text, current;
};
constexpr FramePair kFirstFrame{SceneEntity::kAnimation0,   SceneEntity::kFrame0,    kFirstAnimationRangeText,
                                kDefinitionAnimationMissingText, kFirstFrameRangeText, kModelFrame0};
constexpr FramePair kSecondFrame{SceneEntity::kAnimation1,   SceneEntity::kFrame1,    kSecondAnimationRangeText,
                                 kDefinitionAnimationMissingText, kSecondFrameRangeText, kModelFrame1};

// One of the entity's two frames, its numbers repaired; the animation file, 0 when not loaded.
uint32_t check_frame(CpuContext& c, uint32_t entity, uint32_t model, uint32_t definition, const FramePair& pair) {
  const uint32_t animation = entity + pair.animation, frame = entity + pair.frame;
  const auto a = static_cast<int32_t>(r32(c, animation));
  if (a >= static_cast<int32_t>(r32(c, definition + ModelDefinition::kAnimationCount)) || a < 0) {
    renderer_print(c, 1, pair.animation_text, a, model);
    w32(c, animation, 0);
    w16(c, frame, 0);
  }
  const uint32_t number = r32(c, animation);
  const uint32_t entry = definition + r32(c, definition + ModelDefinition::kAnimations + 4 * number);
  const uint32_t file = call_renderer_import<uint32_t>(c, renderer_import::kGetAnimationFile,
                                                       r32(c, entry + ModelDefinition::kAnimationFileHandle));
  if (file == 0) {
    renderer_print(c, 1, pair.missing_text, number, model);
    return 0;
  }
  const int32_t f = static_cast<int16_t>(r16(c, frame));
  if (f >= static_cast<int32_t>(r32(c, file + VertexAnimationFile::kFrameCount)) || f < 0) {
    renderer_print(c, 1, pair.frame_text, f, number, model);
    w16(c, frame, 0);
  }
  const auto index = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(r16(c, frame))));
  w32(c, pair.current, file + r32(c, file + VertexAnimationFile::kFrames) + VertexFrame::kSize * index);
  return file;
}

}  // namespace

void AddDefinitionModelSurfaces(CpuContext& c, uint32_t entity) {
  const int32_t hidden =
      (r32(c, entity + SceneEntity::kFlags) & kOnlyInPortals) && r32(c, kCurrentView + ViewRecord::kIsPortal) == 0;
  const uint32_t model = call_c<uint32_t, kGetIndexedRecord112>(c, static_cast<int32_t>(r32(c, entity + SceneEntity::kModel)));
  constexpr uint32_t kGetModelDefinition = renderer_import::kModelService28;
  const uint32_t definition =
      call_renderer_import<uint32_t>(c, kGetModelDefinition, r32(c, model + RenderModel::kDefinitionHandle));
  if (definition == 0) {
    renderer_print(c, 1, kDefinitionMissingText, model);
    return;
  }
  if (static_cast<int32_t>(r32(c, definition + ModelDefinition::kSkeleton)) >= 0) {
    call_c<void, kAddSkeletalModelSurfaces>(c, entity, model, definition, hidden);
    return;
  }
  const uint32_t file0 = check_frame(c, entity, model, definition, kFirstFrame);
  if (file0 == 0) return;
  const uint32_t file1 = check_frame(c, entity, model, definition, kSecondFrame);
  if (file1 == 0) return;

  stf(c, kModelScale, ldf(c, definition + ModelDefinition::kScale) * ldf(c, entity + SceneEntity::kScale));
  const double scale = ldf(c, kModelScale);
  for (uint32_t k = 0; k < 3; ++k) {
    stf(c, kModelOffset + 4 * k, scale * ldf(c, definition + ModelDefinition::kOriginOffset + 4 * k));
  }
  const uint32_t frame0 = r32(c, kModelFrame0), frame1 = r32(c, kModelFrame1);
  if (model_drawing::cull_model(c, entity, frame0, frame1, VertexFrame::kRadius) == kCullOutside) return;

  const auto radius = static_cast<float>(scale * ldf(c, frame0 + VertexFrame::kRadius));
  Local centre(c, 12);
  for (uint32_t k = 0; k < 3; ++k) {
    stf(c, centre.address() + 4 * k, ldf(c, kModelOffset + 4 * k) + ldf(c, entity + SceneEntity::kOrigin + 4 * k));
  }
  model_drawing::store_detail_fraction(c, entity, definition, centre.address(), radius);
  const int32_t fog = call_c<int32_t, kFindSphereFogIndex>(c, centre.address(), radius);

  uint32_t block0 = file0 + r32(c, file0 + VertexAnimationFile::kSurfaces);
  uint32_t block1 = file1 + r32(c, file1 + VertexAnimationFile::kSurfaces);
  uint32_t definition_surface = definition + r32(c, definition + ModelDefinition::kSurfaces);
  const auto count = static_cast<int32_t>(r32(c, definition + ModelDefinition::kSurfaceCount));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t flags = r8(c, entity + SceneEntity::kSurfaceFlags + static_cast<uint32_t>(i));
    if (!(flags & kSurfaceHidden)) {
      const uint32_t n = r32(c, kDefinitionSurfaceRingIndex);
      const uint32_t shader = model_drawing::choose_surface_shader(c, entity, definition_surface, i, flags);
      const uint32_t slot = kDefinitionSurfaceRing + DefinitionSurface::kSize * n;
      w32(c, slot + DefinitionSurface::kKind, kDefinitionSurfaceKind);
      w32(c, slot + DefinitionSurface::kSurface0, block0);
      w32(c, slot + DefinitionSurface::kSurface1, block1);
      model_drawing::queue_surface_passes(c, entity, definition_surface, flags, shader, hidden, fog, slot);
      w32(c, kDefinitionSurfaceRingIndex, (n + 1) & kDefinitionSurfaceRingMask);
    }
    block0 += r32(c, block0 + VertexAnimationSurface::kNext);
    block1 += r32(c, block1 + VertexAnimationSurface::kNext);
    definition_surface += ModelDefinitionSurface::kSize;
  }
  w32(c, entity + SceneEntity::kModelFrame1, frame1);
  w32(c, entity + SceneEntity::kModelFrame0, frame0);
  w32(c, entity + SceneEntity::kModelDefinition, definition);
  if (r32(c, r32(c, kLodDebugVariable) + ConsoleVariable::kInteger) != 0) model_drawing::show_detail_counts(c, entity, 0);
}

}  // namespace recomp::engine
