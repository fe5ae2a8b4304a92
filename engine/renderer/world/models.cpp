// Frame and fog look-ups, the detail triangle counts and their display, type-3 models.
#include "engine/renderer/world/models.h"

#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/models/models.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/renderer/view/records.h"
#include "engine/renderer/view/view.h"
#include "engine/renderer/world/model_drawing.h"
#include "engine/renderer/world/world.h"
#include "engine/services.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine {

namespace model_drawing {

FrameRef look_up_frame(CpuContext& c, uint32_t model, uint32_t definition, uint32_t animation, uint32_t frame) {
  const auto a = static_cast<int32_t>(r32(c, animation));
  if (a >= static_cast<int32_t>(r32(c, definition + ModelDefinition::kAnimationCount)) || a < 0) {
    renderer_print(c, 1, kAnimationRangeText, a, model);
    w32(c, animation, 0);
    w16(c, frame, 0);
  }
  const uint32_t number = r32(c, animation);
  const uint32_t entry = definition + r32(c, definition + ModelDefinition::kAnimations + 4 * number);
  const uint32_t file = call_renderer_import<uint32_t>(c, renderer_import::kGetAnimationFile,
                                                       r32(c, entry + ModelDefinition::kAnimationFileHandle));
  if (file == 0) {
    renderer_print(c, 1, kAnimationFileMissingText, number, model);
    return {};
  }
  const int32_t f = static_cast<int16_t>(r16(c, frame));
  if (f >= static_cast<int32_t>(r32(c, file + SkeletalAnimationFile::kFrameCount)) || f < 0) {
    renderer_print(c, 1, kAnimationFrameRangeText, f, number, model);
    w16(c, frame, 0);
  }
  const auto bones = static_cast<int32_t>(r32(c, file + SkeletalAnimationFile::kBoneCount));
  const auto index = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(r16(c, frame))));
  const uint32_t stride = PackedBoneKey::kSize * static_cast<uint32_t>(bones) + AnimationFrame::kHeaderSize;
  return {file + r32(c, file + SkeletalAnimationFile::kFrames) + index * stride, bones};
}

namespace {

// What a surface of the detail count reads, by kind of model.
struct CountLayout {
  uint32_t vertexes, minimum, triangles, triangle_list, collapse, next;
};
constexpr CountLayout kSkeletalCount{SkeletalSurface::kVertexCount, SkeletalSurface::kMinimumVertexes,
                                     SkeletalSurface::kTriangleCount, SkeletalSurface::kTriangles,
                                     SkeletalSurface::kCollapseMap, SkeletalSurface::kNext};
constexpr CountLayout kVertexCount{VertexAnimationSurface::kVertexCount, VertexAnimationSurface::kMinimumVertexes,
                                   VertexAnimationSurface::kTriangleCount, VertexAnimationSurface::kTriangles,
                                   VertexAnimationSurface::kCollapseMap, VertexAnimationSurface::kNext};
constexpr int32_t kCollapseTableEntries = 1200;

// Triangles of one surface that keep three distinct vertexes when vertexes n and later collapse.
int32_t kept_triangles(CpuContext& c, uint32_t record, const CountLayout& at, uint32_t table, int32_t n) {
  const auto v = static_cast<int32_t>(r32(c, record + at.vertexes));
  const auto t = static_cast<int32_t>(r32(c, record + at.triangles));
  if (n == 0) {
    // No vertex is kept, so later vertexes have nothing to collapse into: every triangle is gone.
    if (t > 0) note_mended("CountDetailTriangles", "no vertex kept: every triangle counted as gone");
    return 0;
  }
  // A surface the table cannot hold, or whose map or triangles name vertexes it does not have,
  // counts as whole rather than reading past the table or the surface.
  const auto whole = [&] {
    note_mended("CountDetailTriangles", "malformed surface counted with every triangle kept");
    return t;
  };
  if (v > kCollapseTableEntries) return whole();
  const uint32_t collapse = record + r32(c, record + at.collapse);
  for (int32_t i = 0; i < n; ++i) w32(c, table + 4 * static_cast<uint32_t>(i), static_cast<uint32_t>(i));
  for (int32_t i = n; i < v; ++i) {
    const auto into = static_cast<int32_t>(r32(c, collapse + 4 * static_cast<uint32_t>(i)));
    if (into < 0 || into >= i) return whole();
    w32(c, table + 4 * static_cast<uint32_t>(i), r32(c, table + 4 * static_cast<uint32_t>(into)));
  }
  const uint32_t triangles = record + r32(c, record + at.triangle_list);
  int32_t kept = 0;
  for (int32_t k = 0; k < t; ++k) {
    uint32_t corner[3];
    for (uint32_t j = 0; j < 3; ++j) {
      const auto vertex = static_cast<int32_t>(r32(c, triangles + 12 * static_cast<uint32_t>(k) + 4 * j));
      if (vertex < 0 || vertex >= v) return whole();
      corner[j] = r32(c, table + 4 * static_cast<uint32_t>(vertex));
    }
    if (corner[0] != corner[1] && corner[1] != corner[2] && corner[2] != corner[0]) ++kept;
  }
  return kept;
}

}  // namespace

void show_detail_counts(CpuContext& c, uint32_t entity, int32_t skeletal) {
  Local frame(c, 20);
  const uint32_t point = frame.address(), kept = point + 12, total = point + 16;
  stf(c, point, ldf(c, entity + SceneEntity::kOrigin));
  stf(c, point + 4, ldf(c, entity + SceneEntity::kOrigin + 4));
  stf(c, point + 8, ldf(c, entity + SceneEntity::kOrigin + 8) + ldf(c, kDetailTextHeight));
  const double fraction = ldf(c, entity + SceneEntity::kDetailFraction);
  call_c<void, kCountDetailTriangles>(c, entity, static_cast<float>(fraction), kept, total, skeletal);
  const auto k = static_cast<int32_t>(r32(c, kept));
  const auto t = static_cast<int32_t>(r32(c, total));
  int32_t digits = 4;
  uint32_t factor = kDetailPlaceFactor4;
  if (t < 10) {
    digits = 1;
    factor = kDetailPlaceFactor1;
  } else if (t < 100) {
    digits = 2;
    factor = kDetailPlaceFactor2;
  } else if (t < 1000) {
    digits = 3;
    factor = kMillisecondsToSeconds;  // the same image float serves the three-digit place
  }
  const auto value = static_cast<float>(static_cast<double>(t) * ldf(c, factor) + static_cast<double>(k));
  // A fraction of 0 gives an infinite size, passed on as it is.
  const auto size = static_cast<float>(ldf(c, kFloatOne) / fraction);
  call_c(c, service::kDrawNumberAtPoint, point, value, size, 1.0f, 1.0f, 0.0f, digits);
}

void store_detail_fraction(CpuContext& c, uint32_t entity, uint32_t definition, uint32_t centre, float radius) {
  const double p = call_c<double>(c, service::kProjectRadiusOnScreen, radius, centre);
  const double zero = ldf(c, kFloatZero), one = ldf(c, kFloatOne);
  double x = one;
  const x87::Order side = x87::cmp(p, zero);
  if (side != x87::Order::Equal && side != x87::Order::Unordered) {
    double m = ldf(c, r32(c, kLodScaleVariable) + ConsoleVariable::kFloat);
    const double limit = ldf(c, kLodScaleLimit);
    if (x87::cmp(m, limit) == x87::Order::Greater) m = limit;
    x = p * (m * ldf(c, definition + ModelDefinition::kDetailScale));
  }
  x = x - (ldf(c, r32(c, kLodBiasVariable) + ConsoleVariable::kFloat) + ldf(c, definition + ModelDefinition::kDetailBias));
  const x87::Order low = x87::cmp(x, zero);
  if (low == x87::Order::Less || low == x87::Order::Unordered) {
    x = zero;
  } else if (x87::cmp(x, one) == x87::Order::Greater) {
    x = one;
  }
  const bool portal = r32(c, kCurrentView + ViewRecord::kIsPortal) != 0;
  stf(c, entity + (portal ? SceneEntity::kPortalDetailFraction : SceneEntity::kDetailFraction), x);
}

}  // namespace model_drawing

uint32_t GetAnimationFrame(CpuContext& c, uint32_t model, uint32_t definition, uint32_t animation, uint32_t frame) {
  return model_drawing::look_up_frame(c, model, definition, animation, frame).frame;
}

int32_t FindSphereFogIndex(CpuContext& c, uint32_t centre, float radius) {
  if (r32(c, kSceneDefinition + SceneDefinition::kFlags) & kSceneNoWorld) return 0;
  const uint32_t world = r32(c, kWorldPointer);
  if (world == 0) {
    // The guest read the fog count through the null pointer.
    note_mended("FindSphereFogIndex", "no world loaded: no fog");
    return 0;
  }
  const auto count = static_cast<int32_t>(r32(c, world + WorldRecord::kFogCount));
  if (count <= 1) return 0;
  if (r32(c, kPortalCameraPass) != 0) return 0;
  constexpr uint32_t kFogRadiusScale = kFloatHalf;  // the same image float
  const double r = model_drawing::rounded(static_cast<double>(radius) * ldf(c, kFogRadiusScale));
  const double point[3] = {ldf(c, centre), ldf(c, centre + 4), model_drawing::rounded(ldf(c, centre + 8) + r)};
  const uint32_t fogs = r32(c, world + WorldRecord::kFogs);
  for (int32_t i = 1; i < count; ++i) {
    const uint32_t fog = fogs + FogVolume::kSize * static_cast<uint32_t>(i);
    bool holds = true;
    for (uint32_t k = 0; k < 3 && holds; ++k) {
      holds = point[k] - r < ldf(c, fog + FogVolume::kMaxs + 4 * k) && point[k] + r > ldf(c, fog + FogVolume::kMins + 4 * k);
    }
    if (holds) return i;
  }
  return 0;
}

void CountDetailTriangles(CpuContext& c, uint32_t entity, float fraction, uint32_t kept, uint32_t total,
                          int32_t skeletal) {
  Local table(c, 4 * model_drawing::kCollapseTableEntries);
  w32(c, kept, 0);
  w32(c, total, 0);
  const uint32_t definition = r32(c, r32(c, kCurrentSceneEntity) + SceneEntity::kModelDefinition);
  const model_drawing::CountLayout& at = skeletal != 0 ? model_drawing::kSkeletalCount : model_drawing::kVertexCount;
  uint32_t record = 0;
  if (skeletal != 0) {
    const uint32_t file =
        call_c<uint32_t>(c, service::kGetSkeletalModelFile, r32(c, definition + ModelDefinition::kSkeleton));
    record = file + r32(c, file + SkeletalModelFile::kSurfaces);
  } else {
    const uint32_t number = r32(c, entity + SceneEntity::kAnimation0);
    const uint32_t entry = definition + r32(c, definition + ModelDefinition::kAnimations + 4 * number);
    const uint32_t file = call_renderer_import<uint32_t>(c, renderer_import::kGetAnimationFile,
                                                         r32(c, entry + ModelDefinition::kAnimationFileHandle));
    record = file + r32(c, file + VertexAnimationFile::kSurfaces);
  }
  const auto count = static_cast<int32_t>(r32(c, definition + ModelDefinition::kSurfaceCount));
  if (count < 1) return;
  int32_t all_kept = 0, all = 0;
  for (int32_t s = 0; s < count; ++s) {
    const auto v = static_cast<int32_t>(r32(c, record + at.vertexes));
    const auto m = static_cast<int32_t>(r32(c, record + at.minimum));
    const auto t = static_cast<int32_t>(r32(c, record + at.triangles));
    auto n = static_cast<int32_t>(
        static_cast<uint32_t>(x87_truncate_to_int64(c, static_cast<double>(v) * static_cast<double>(fraction))));
    if (n < m) n = m > 0 ? m : 0;
    if (n > v) n = v;
    all += t;
    all_kept += model_drawing::kept_triangles(c, record, at, table.address(), n);
    record += r32(c, record + at.next);
  }
  w32(c, kept, static_cast<uint32_t>(all_kept));
  w32(c, total, static_cast<uint32_t>(all));
}

void AddType3ModelSurfaces(CpuContext& c, uint32_t) {
  const uint32_t data = r32(c, r32(c, kCurrentModel) + RenderModel::kBoneMesh);
  const uint32_t block = data + r32(c, data + BoneMeshFile::kOfsLevels);
  const auto count = static_cast<int32_t>(r32(c, block + BoneMeshLevel::kSurfaceCount));
  uint32_t surface = block + r32(c, block + BoneMeshLevel::kSurfaces);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t shader = call_c<uint32_t, kShaderFromHandle>(
        c, static_cast<int32_t>(r32(c, surface + BoneMeshSurface::kShaderIndex)));
    call_c(c, kQueueDrawSurface.address, surface, shader, 0u, 0u);
    surface += r32(c, surface + BoneMeshSurface::kOfsEnd);
  }
}

std::vector<DispatchEntry> renderer_world_model_entries() {
  return {kFindSphereFogIndex,         kGetAnimationFrame,    kAddSkeletalModelSurfaces, kCullSkeletalModel,
          kAddDefinitionModelSurfaces, kCountDetailTriangles, kAddType3ModelSurfaces,    kTessellateBoneMesh};
}

}  // namespace recomp::engine
