// Views of the box room as the real loaders leave it: the walk over the loaded tree, visibility
// rows and leaf-surface lists, with the view tests answering "inside" and recording what they see.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/variables/console_variable.h"
#include "engine/renderer/scene/scene.h"
#include "engine/renderer/view/view.h"
#include "engine/renderer/world/tests/load_guest.h"
#include "engine/renderer/world/walk.h"
#include "engine/utilities/maths/maths.h"

namespace recomp::engine::testing {
namespace {

class BoxRoomViews : public LoadGuest, public ::testing::Test {
 public:
  BoxRoomViews() : LoadGuest(kWholeLoad) {}

  // Loads `m` and readies a view that keeps everything, the view cluster not yet known.
  void load_room(const MapWriter& m) {
    load_map(m);
    for (uint32_t address : {kTestSurfaceAgainstView.address, kTestBoundsAgainstView.address,
                             kTestSphereAgainstView.address})
      g.stub_at(address, [this](CpuContext& cx) {
        ++view_tests;
        cx.eax = kCullInside;
        ret(cx);
      });
    for (uint32_t cell : {kNoCullVariable, kNoPatchesVariable, kFacePlaneCullVariable, kLockNodeMarksVariable,
                          kShowClusterVariable, kNoVisibilityVariable})
      variable(cell, 0);
    variable(kDrawWorldVariable, 1);
    lists = level_block(1024 * DrawSurface::kSize);
    set(kSceneDefinition + SceneDefinition::kSurfaces, lists);
    set(kSceneDefinition + SceneDefinition::kSurfaceCount, 0);
    set(kSceneLightArray, level_block(SceneLight::kSize));
    set(kSceneLightCountWord, 0);
    set(kViewCounter, 100);
    set(kBackEndDataIndex, 0);
    set(kViewCluster, 0xFFFFFFFF);
    for (uint32_t k = 0; k < 5; ++k) {
      const uint32_t p = kViewCullPlanes + Plane::kSize * k;
      g.f32(p, 1.0f);
      g.f32(p + Plane::kDist, -1000.0f);
      g.call_c<void>(kComputePlaneSignMask.address, p);
    }
    set(kViewFifthPlaneOn, 0);
  }

  void view_from(float x, float y, float z) {
    for (uint32_t k = 0; k < 3; ++k) {
      g.f32(kViewPvsOrigin + 4 * k, std::array{x, y, z}[k]);
      g.f32(kOrientationViewOrigin + 4 * k, std::array{x, y, z}[k]);
    }
    set(kViewCounter, word(kViewCounter) + 1);
    g.call_c<void>(kAddWorldToView.address);
  }

  // The queued surfaces as map surface numbers, in queue order.
  std::vector<int32_t> queued() {
    std::vector<int32_t> out;
    const uint32_t table = world(WorldRecord::kSurfaces);
    const uint32_t n = word(kSceneDefinition + SceneDefinition::kSurfaceCount);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t data = word(lists + DrawSurface::kSize * i + DrawSurface::kSurface);
      int32_t found = -1;
      for (int32_t k = 0; k < BoxRoom::kSurfaces; ++k)
        if (word(table + SurfaceTableEntry::kSize * static_cast<uint32_t>(k) + SurfaceTableEntry::kData) == data)
          found = k;
      out.push_back(found);
    }
    return out;
  }
  static std::vector<int32_t> sorted(std::vector<int32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
  }

  uint32_t lists = 0;
  int32_t view_tests = 0;
};

// Each cluster sees only itself: a view in one half queues that leaf's surfaces and none of the
// other's, the walls both leaves hold once.
TEST_F(BoxRoomViews, AClosedClusterHidesItsLeaf) {
  load_room(box_room());
  view_from(-128, 0, 64);  // leaf 0, cluster 0
  EXPECT_EQ(queued(), (std::vector<int32_t>{0, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(word(kViewCluster), 0u);
  EXPECT_NE(word(node(2) + WorldNode::kMarkStamp), word(kNodeMarkStamp)) << "leaf 1 unmarked";
  EXPECT_EQ(view_tests, 2) << "the patch's sphere and the soup's box";
  // The visible box is leaf 0's.
  EXPECT_EQ(f(kViewVisibleMaxs), 0.0f);
  EXPECT_EQ(f(kViewVisibleMins), -256.0f);

  set(kSceneDefinition + SceneDefinition::kSurfaceCount, 0);
  view_from(128, 0, 64);  // leaf 1, cluster 1: the far wall, flare and door; the shared walls again
  EXPECT_EQ(queued(), (std::vector<int32_t>{1, 2, 3, 4, 5, 8, 9}));
  EXPECT_EQ(word(kViewCluster), 1u);
}

// A view from a leaf without a cluster, or with visibility off, marks every node: every surface
// is queued once per view though four of them lie in both leaves.
TEST_F(BoxRoomViews, NoClusterOrNoVisibilityMarksEverythingAndQueuesEachSurfaceOncePerView) {
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    MapWriter m = box_room();
    if (pass == 0) std::fill(m.lumps[8].begin(), m.lumps[8].begin() + 4, 0xff);  // leaf 0: cluster -1
    load_room(m);
    if (pass == 1) variable(kNoVisibilityVariable, 1);
    view_from(-128, 0, 64);
    const uint32_t stamp = word(kNodeMarkStamp);
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(word(node(k) + WorldNode::kMarkStamp), stamp) << k;
    EXPECT_EQ(sorted(queued()), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    view_from(-128, 0, 64);
    EXPECT_EQ(queued().size(), 20u);
    EXPECT_EQ(word(kNodeMarkStamp), stamp) << "same cluster, no rebuild";
  }
}

// With face-plane culling on, the door is queued from in front of it and not from behind it;
// the walls, facing into the room, stay.
TEST_F(BoxRoomViews, TheDoorSeenFromBehindIsNotQueued) {
  load_room(box_room());
  variable(kFacePlaneCullVariable, 1);
  view_from(100, 0, 32);
  EXPECT_EQ(queued(), (std::vector<int32_t>{1, 2, 3, 4, 5, 8, 9}));
  set(kSceneDefinition + SceneDefinition::kSurfaceCount, 0);
  view_from(240, 0, 32);
  EXPECT_EQ(queued(), (std::vector<int32_t>{1, 2, 3, 4, 5, 8}));
}

}  // namespace
}  // namespace recomp::engine::testing
