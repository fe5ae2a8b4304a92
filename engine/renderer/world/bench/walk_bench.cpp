// The visibility walk over a synthetic world of 20,480 surfaces: 1,024 leaves of 20 triangle soups
// each under a balanced tree, every cluster visible, the view's planes keeping everything; the
// marks are rebuilt for every view.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "engine/core/variables/console_variable.h"
#include "engine/renderer/view/view.h"
#include "engine/renderer/world/walk.h"
#include "engine/testing/engine_guest.h"
#include "engine/utilities/maths/maths.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kDepth = 10;  // 1,024 leaves
constexpr uint32_t kLeaves = 1u << kDepth;
constexpr uint32_t kSurfacesPerLeaf = 20;
constexpr float kExtent = 4096.0f;

struct SyntheticWorld {
  EngineGuest g;
  uint32_t nodes = 0, next_node = 0, next_leaf = 0, planes = 0, surfaces = 0, list = 0;

  uint32_t zeroed(uint32_t size) {
    const uint32_t a = g.alloc(size);
    std::memset(guest_span(g.c, a, size), 0, size);
    return a;
  }
  void variable(uint32_t cell, int32_t value) {
    const uint32_t v = zeroed(ConsoleVariable::kSize);
    w32(g.c, v + ConsoleVariable::kInteger, static_cast<uint32_t>(value));
    w32(g.c, cell, v);
  }
  void box(uint32_t node, const float lo[3], const float hi[3]) {
    for (uint32_t k = 0; k < 3; ++k) {
      g.f32(node + WorldNode::kMins + 4 * k, lo[k]);
      g.f32(node + WorldNode::kMaxs + 4 * k, hi[k]);
    }
  }
  // Splits the box on x or y by depth; leaves take their surfaces from the table in order.
  uint32_t build(uint32_t depth, uint32_t parent, float lo[3], float hi[3]) {
    const uint32_t node = nodes + WorldNode::kSize * next_node++;
    w32(g.c, node + WorldNode::kParent, parent);
    box(node, lo, hi);
    if (depth == kDepth) {
      const uint32_t leaf = next_leaf++;
      w32(g.c, node + WorldNode::kLeafSurfaces, list + 4 * kSurfacesPerLeaf * leaf);
      w32(g.c, node + WorldNode::kLeafSurfaceCount, kSurfacesPerLeaf);
      return node;
    }
    const uint32_t axis = depth % 2;
    const float middle = (lo[axis] + hi[axis]) / 2;
    const uint32_t plane = planes + Plane::kSize * (next_node - 1);
    g.f32(plane + 4 * axis, 1.0f);
    g.f32(plane + Plane::kDist, middle);
    w32(g.c, node + WorldNode::kContents, 0xFFFFFFFF);
    w32(g.c, node + WorldNode::kPlane, plane);
    float split[3] = {lo[0], lo[1], lo[2]};
    split[axis] = middle;
    w32(g.c, node + WorldNode::kChildren, build(depth + 1, node, split, hi));
    float upper[3] = {hi[0], hi[1], hi[2]};
    upper[axis] = middle;
    w32(g.c, node + WorldNode::kChildren + 4, build(depth + 1, node, lo, upper));
    return node;
  }

  SyntheticWorld() {
    const uint32_t node_count = 2 * kLeaves - 1;
    const uint32_t surface_count = kLeaves * kSurfacesPerLeaf;
    nodes = zeroed(WorldNode::kSize * node_count);
    planes = zeroed(Plane::kSize * node_count);
    list = zeroed(4 * surface_count);
    surfaces = zeroed(SurfaceTableEntry::kSize * surface_count);
    const uint32_t soups = zeroed(TriangleSurface::kHeaderSize * surface_count);
    const uint32_t shader = zeroed(532);
    for (uint32_t i = 0; i < surface_count; ++i) {
      const uint32_t entry = surfaces + SurfaceTableEntry::kSize * i;
      const uint32_t soup = soups + TriangleSurface::kHeaderSize * i;
      w32(g.c, soup, surface_kind::kTriangles);
      w32(g.c, entry + SurfaceTableEntry::kShader, shader);
      w32(g.c, entry + SurfaceTableEntry::kData, soup);
      w32(g.c, list + 4 * i, entry);
    }
    float lo[3] = {-kExtent, -kExtent, -kExtent}, hi[3] = {kExtent, kExtent, kExtent};
    build(0, 0, lo, hi);

    const uint32_t w = WorldRecord::kAddress;
    std::memset(guest_span(g.c, w, WorldRecord::kSize), 0, WorldRecord::kSize);
    w32(g.c, w + WorldRecord::kNodeCount, node_count);
    w32(g.c, w + WorldRecord::kNodes, nodes);
    w32(g.c, w + WorldRecord::kSurfaceCount, surface_count);
    w32(g.c, w + WorldRecord::kSurfaces, surfaces);
    const uint32_t all = zeroed(4);
    w32(g.c, all, 0xFFFFFFFF);
    w32(g.c, w + WorldRecord::kNoVisibility, all);
    w32(g.c, w + WorldRecord::kClusterCount, 1);  // every leaf in cluster 0
    w32(g.c, kWorldPointer, w);

    for (uint32_t cell : {kNoCullVariable, kNoPatchesVariable, kFacePlaneCullVariable, kLockNodeMarksVariable,
                          kShowClusterVariable, kNoVisibilityVariable})
      variable(cell, 0);
    variable(kDrawWorldVariable, 1);
    std::memset(guest_span(g.c, kCurrentView, ViewRecord::kSize), 0, ViewRecord::kSize);
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t plane = kViewCullPlanes + Plane::kSize * k;
      g.f32(plane, 1.0f);
      g.f32(plane + Plane::kDist, -2 * kExtent);
      recomp::call_c<void, kComputePlaneSignMask>(g.c, plane);
    }
    std::memset(guest_span(g.c, kCurrentOrientation, Orientation::kSize), 0, Orientation::kSize);
    for (uint32_t i = 0; i < 3; ++i) g.f32(kCurrentOrientation + Orientation::kAxis + 16 * i, 1.0f);
    w32(g.c, kSceneDefinition + SceneDefinition::kSurfaces, zeroed(kDrawSurfaceListEntries * DrawSurface::kSize));
    w32(g.c, kSceneDefinition + SceneDefinition::kLightCount, 0);
  }
};

void BM_AddWorldToView(benchmark::State& state) {
  SyntheticWorld world;
  CpuContext& c = world.g.c;
  for (auto _ : state) {
    w32(c, kViewCounter, r32(c, kViewCounter) + 1);
    w32(c, kSceneDefinition + SceneDefinition::kSurfaceCount, 0);
    w32(c, kSceneDefinition + SceneDefinition::kAreaMaskChanged, 1);
    recomp::call_c<void, kAddWorldToView>(c);
  }
  state.counters["queued"] = static_cast<double>(r32(c, kSceneDefinition + SceneDefinition::kSurfaceCount));
}
BENCHMARK(BM_AddWorldToView)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace recomp::engine::testing

BENCHMARK_MAIN();
