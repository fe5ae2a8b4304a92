#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/renderer/world/tests/walk_guest.h"

namespace recomp::engine::testing {
namespace {

using Walk = WalkGuest;

void world_entity(Walk& g) {
  w32(g.c, kCurrentEntityNumber, kWorldEntityNumber);
  w32(g.c, kCurrentEntitySortBits, kWorldEntityNumber << 12);
}

TEST_F(Walk, ASurfaceIsOfferedOncePerViewAndACulledOneIsNotTestedAgain) {
  world_entity(*this);
  const uint32_t s = shader(5);
  const uint32_t kept = entry(triangles(), s, 3);
  const uint32_t culled_data = triangles();
  const uint32_t culled = entry(culled_data, s);
  box_answers[culled_data + TriangleSurface::kMins] = kCullOutside;
  for (int pass = 0; pass < 2; ++pass) {
    CullAndQueueWorldSurface(c, kept, 0, false);
    CullAndQueueWorldSurface(c, culled, 0, false);
  }
  EXPECT_EQ(queued_surfaces(), std::vector<uint32_t>{r32(c, kept + 12)});
  EXPECT_EQ(log.size(), 2u);  // one box test each
  EXPECT_EQ(r32(c, culled), 100u);
  EXPECT_EQ(queued()[0].second, 5u << 22 | kWorldEntityNumber << 12 | 3u << 3);

  next_view();
  CullAndQueueWorldSurface(c, kept, 0, false);
  EXPECT_EQ(queued().size(), 2u);
}

TEST_F(Walk, GridsAreCulledByTheirSphereThenTheirBoxWithTheirCounters) {
  struct Case {
    int32_t sphere, box;
    bool queued;
    uint32_t counter;
  };
  const Case cases[] = {
      {kCullInside, -1, true, world_counter::kPatchSphereIn},
      {kCullOutside, -1, false, world_counter::kPatchSphereOut},
      {kCullClipped, kCullInside, true, world_counter::kPatchBoxIn},
      {kCullClipped, kCullClipped, true, world_counter::kPatchBoxClip},
      {kCullClipped, kCullOutside, false, world_counter::kPatchBoxOut},
  };
  for (const Case& k : cases) {
    world_entity(*this);
    const uint32_t g = grid({0, 0, 0}, {1, 1, 1});
    sphere_answers[g + GridSurface::kCentre] = k.sphere;
    box_answers[g + GridSurface::kMins] = k.box;
    const uint32_t before = counter(k.counter), queued_before = static_cast<uint32_t>(queued().size());
    log.clear();
    CullAndQueueWorldSurface(c, entry(g, shader(0)), 0, false);
    EXPECT_EQ(counter(k.counter), before + 1) << k.sphere << " " << k.box;
    EXPECT_EQ(queued().size(), queued_before + (k.queued ? 1 : 0)) << k.sphere << " " << k.box;
    EXPECT_EQ(log.front(), "world sphere " + hex(g + GridSurface::kCentre));
    EXPECT_EQ(log.size(), k.box < 0 ? 1u : 2u);
  }
  EXPECT_EQ(counter(world_counter::kPatchSphereClip), 3u);

  // An inline model's grid is tested in its own frame.
  w32(c, kCurrentEntityNumber, 7);
  log.clear();
  const uint32_t g = grid({0, 0, 0}, {1, 1, 1});
  CullAndQueueWorldSurface(c, entry(g, shader(0)), 0, false);
  EXPECT_EQ(log.front(), "local sphere " + hex(g + GridSurface::kCentre));
}

TEST_F(Walk, NoCullLetsEveryGridThroughEvenWithPatchesOff) {
  world_entity(*this);
  variable(kNoPatchesVariable, 1);
  CullAndQueueWorldSurface(c, entry(grid({0, 0, 0}, {1, 1, 1}), shader(0)), 0, false);
  EXPECT_TRUE(queued().empty());
  variable(kNoCullVariable, 1);
  const uint32_t g = grid({0, 0, 0}, {1, 1, 1});
  sphere_answers[g + GridSurface::kCentre] = kCullOutside;
  CullAndQueueWorldSurface(c, entry(g, shader(0)), 0, false);
  EXPECT_EQ(queued_surfaces(), std::vector<uint32_t>{g});
  EXPECT_TRUE(log.empty());
}

TEST_F(Walk, FacesSeenFromTheirUndrawnSideAreCulledOutsideTheTolerance) {
  // The face plane x = 10, tolerance 0.5; the view origin moves along x.
  struct Case {
    int32_t cull_mode, plane_cull;
    float eye;
    bool queued;
  };
  const Case cases[] = {
      {0, 1, 9.4f, false}, {0, 1, 9.5f, true},  {0, 1, 20, true},  {1, 1, 10.6f, false},
      {1, 1, 10.5f, true}, {1, 1, 0, true},     {2, 1, 0, true},   {2, 1, 20, true},
      {0, 0, 0, true},
  };
  world_entity(*this);
  for (const Case& k : cases) {
    variable(kFacePlaneCullVariable, k.plane_cull);
    vec(kOrientationViewOrigin, k.eye, 3, 4);
    const uint32_t f = face(1, 0, 0, 10);
    CullAndQueueWorldSurface(c, entry(f, shader(0, k.cull_mode)), 0, false);
    const auto q = queued_surfaces();
    EXPECT_EQ(!q.empty() && q.back() == f, k.queued) << k.cull_mode << " " << k.plane_cull << " " << k.eye;
  }
}

TEST_F(Walk, LightMasksKeepTheLightsThatReachTheSurface) {
  world_entity(*this);
  w32(c, kBackEndDataIndex, 1);
  // Face x = 0: light 0 exactly at its radius, light 1 beyond it, light 2 behind within it.
  light(0, 5, 0, 0, 5);
  light(1, 5.5f, 0, 0, 5);
  light(2, -4, 0, 0, 5);
  const uint32_t f = face(1, 0, 0, 0);
  w32(c, f + FaceSurface::kLightMasks, 0xAAAA);
  CullAndQueueWorldSurface(c, entry(f, shader(0)), 0x7, false);
  EXPECT_EQ(r32(c, f + FaceSurface::kLightMasks + 4), 0x5u);
  EXPECT_EQ(r32(c, f + FaceSurface::kLightMasks), 0xAAAAu);  // the other list's word stays

  // Grid box 0..10: light 0's cube only touches it, light 1 misses on y, light 2 misses on z.
  light(0, -5, 5, 5, 5);
  light(1, 5, 16, 5, 5);
  light(2, 5, 5, -5.5f, 5);
  const uint32_t g = grid({0, 0, 0}, {10, 10, 10});
  CullAndQueueWorldSurface(c, entry(g, shader(0)), 0x7, false);
  EXPECT_EQ(r32(c, g + GridSurface::kLightMasks + 4), 0x1u);

  // Triangles keep the whole mask whatever the lights.
  const uint32_t t = triangles();
  CullAndQueueWorldSurface(c, entry(t, shader(0)), 0x6, false);
  EXPECT_EQ(r32(c, t + TriangleSurface::kLightMasks + 4), 0x6u);

  EXPECT_EQ(counter(world_counter::kLitSurfaces), 3u);
  EXPECT_EQ(counter(world_counter::kLightCulledSurfaces), 0u);
  for (const auto& [surface, key] : queued()) EXPECT_EQ(key & 3, 1u);

  // A mask that empties counts as light-culled and queues unlit.
  const uint32_t far = face(0, 1, 0, 100);
  CullAndQueueWorldSurface(c, entry(far, shader(0)), 0x7, false);
  EXPECT_EQ(r32(c, far + FaceSurface::kLightMasks + 4), 0u);
  EXPECT_EQ(counter(world_counter::kLightCulledSurfaces), 1u);
  EXPECT_EQ(queued().back().second & 3, 0u);
}

TEST_F(Walk, AZeroMaskWritesNoMaskWordAndQueuesUnlit) {
  world_entity(*this);
  const uint32_t f = face(1, 0, 0, 0), t = triangles();
  w32(c, f + FaceSurface::kLightMasks, 0x55);
  w32(c, t + TriangleSurface::kLightMasks, 0x66);
  CullAndQueueWorldSurface(c, entry(f, shader(0)), 0, false);
  CullAndQueueWorldSurface(c, entry(t, shader(0)), 0, false);
  EXPECT_EQ(r32(c, f + FaceSurface::kLightMasks), 0x55u);
  EXPECT_EQ(r32(c, t + TriangleSurface::kLightMasks), 0x66u);
  EXPECT_EQ(counter(world_counter::kLitSurfaces), 0u);
  EXPECT_EQ(counter(world_counter::kLightCulledSurfaces), 0u);
}

TEST_F(Walk, PortalSurfacesAreListedNotQueued) {
  world_entity(*this);
  const uint32_t portal = entry(triangles(), shader(0, 0, 1));
  CullAndQueueWorldSurface(c, portal, 0x1, false);
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(r32(c, kSkySurfaceCount), 1u);
  EXPECT_EQ(r32(c, kSkySurfaces), portal);
  EXPECT_EQ(counter(world_counter::kLitSurfaces), 1u);
}

// The two-leaf world seen from leaf 1 (x > 0, cluster 0).
class WorldWalk : public WalkGuest {
 public:
  void SetUp() override {
    front_surface = triangles();
    back_surface = triangles();
    w = two_leaf_world({entry(front_surface, shader(0))}, {entry(back_surface, shader(0))}, {0x1, 0x3});
    open_view();
    vec(kViewPvsOrigin, 50, 0, 0);
  }
  void view() {
    next_view();
    call_c<void>(kAddWorldToView.address);
  }
  World w{};
  uint32_t front_surface = 0, back_surface = 0;
};

TEST_F(WorldWalk, QueuesTheLeavesTheViewClusterSees) {
  view();
  EXPECT_EQ(queued_surfaces(), std::vector<uint32_t>{front_surface});
  EXPECT_EQ(r32(c, kCurrentEntitySortBits), 0x3FE000u);
  EXPECT_EQ(r32(c, kViewCluster), 0u);
  EXPECT_EQ(counter(world_counter::kLeafVisits), 1u);
  EXPECT_EQ(r32(c, kSkyNode), w.front);
  // The visible box is the reached leaf's.
  EXPECT_EQ(fl(kViewVisibleMins), 0.0f);
  EXPECT_EQ(fl(kViewVisibleMaxs + 4), 100.0f);

  // From cluster 1 both are seen; a leaf in a hidden area is not.
  vec(kViewPvsOrigin, -50, 0, 0);
  w8(c, kSceneAreaMask, 0x1);  // area 0: the front leaf
  view();
  EXPECT_EQ(queued_surfaces(), (std::vector<uint32_t>{front_surface, back_surface}));
}

TEST_F(WorldWalk, MarksAreRebuiltOnlyWhenTheClusterOrTheAreasChange) {
  view();
  const uint32_t stamp = r32(c, kNodeMarkStamp);
  view();
  EXPECT_EQ(r32(c, kNodeMarkStamp), stamp);
  w32(c, kSceneAreaMaskChanged, 1);
  view();
  EXPECT_EQ(r32(c, kNodeMarkStamp), stamp + 1);
  w32(c, kSceneAreaMaskChanged, 0);

  // The show-cluster variable prints at each rebuild; its modified flag forces one.
  const uint32_t show = variable(kShowClusterVariable, 1);
  w32(c, show + ConsoleVariable::kModified, 1);
  view();
  view();
  variable(kShowClusterVariable, 0);
  w32(c, show + ConsoleVariable::kModified, 1);
  view();
  EXPECT_EQ(r32(c, kNodeMarkStamp), stamp + 3);
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_EQ(prints[0].level, 0);
  EXPECT_EQ(prints[0].text, "cluster %i area %i");
  EXPECT_EQ(prints[0].args, (std::vector<uint32_t>{0, 0, prints[0].args[2]}));
  EXPECT_EQ(r32(c, show + ConsoleVariable::kModified), 0u);
}

TEST_F(WorldWalk, ViewsWithoutAClusterOrVisibilityMarkEverything) {
  for (int k = 0; k < 2; ++k) {
    if (k == 0) {
      w32(c, w.front + WorldNode::kCluster, 0xFFFFFFFF);
      w32(c, kViewCluster, 7);
    }
    if (k == 1) {
      w32(c, w.front + WorldNode::kCluster, 0);
      variable(kNoVisibilityVariable, 1);
      w8(c, kSceneAreaMask, 0x3);  // areas do not matter either
    }
    view();
    const uint32_t stamp = r32(c, kNodeMarkStamp);
    for (uint32_t n : {w.root, w.front, w.back}) EXPECT_EQ(r32(c, n + WorldNode::kMarkStamp), stamp) << k;
    EXPECT_EQ(queued().size(), 2u * static_cast<uint32_t>(k + 1));
  }
}

TEST_F(WorldWalk, ASurfaceInTwoVisibleLeavesIsQueuedOncePerView) {
  const uint32_t shared_data = triangles();
  const uint32_t shared = entry(shared_data, shader(0));
  two_leaf_world({shared}, {shared});
  vec(kViewPvsOrigin, -50, 0, 0);  // cluster 1 sees both
  view();
  EXPECT_EQ(queued_surfaces(), std::vector<uint32_t>{shared_data});
  EXPECT_EQ(counter(world_counter::kLeafVisits), 2u);
  view();
  EXPECT_EQ(queued().size(), 2u);
}

TEST_F(WorldWalk, APointOnTheSplittingPlaneIsBehindIt) {
  vec(kViewPvsOrigin, 0, 5, 5);
  view();
  EXPECT_EQ(r32(c, kViewCluster), 1u);
}

TEST_F(WorldWalk, DrawWorldOffOrANoWorldSceneChangesNothing) {
  w32(c, kCurrentEntityNumber, 3);
  vec(kViewVisibleMins, 1, 2, 3);
  for (int k = 0; k < 2; ++k) {
    variable(kDrawWorldVariable, k == 0 ? 0 : 1);
    w32(c, kSceneFlags, k == 0 ? 0 : kSceneNoWorld);
    view();
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(r32(c, kNodeMarkStamp), 0u);
    EXPECT_EQ(r32(c, kCurrentEntityNumber), 3u);
    EXPECT_EQ(fl(kViewVisibleMins + 8), 3.0f);
  }
}

TEST_F(WorldWalk, SceneLightsAreCutTo32AndAllMakeTheMask) {
  for (uint32_t i = 0; i < 40; ++i) light(i, 1000, 0, 0, 1);
  view();
  EXPECT_EQ(r32(c, kSceneLightCountWord), 32u);
  EXPECT_EQ(r32(c, front_surface + TriangleSurface::kLightMasks), 0xFFFFFFFFu);

  w32(c, kSceneLightCountWord, 3);
  view();
  EXPECT_EQ(r32(c, front_surface + TriangleSurface::kLightMasks), 0x7u);
}

TEST_F(WorldWalk, ViewPlanesDropWholeSubtreesAndTheFifthOnlyWhenBuilt) {
  view_plane(1, -1, 0, 0, -50);  // keeps x <= 50: the front leaf crosses it
  view_plane(4, 1, 0, 0, 500);   // keeps x >= 500: everything is behind it
  view();
  EXPECT_EQ(queued_surfaces(), std::vector<uint32_t>{front_surface});
  w32(c, kViewFifthPlaneOn, 1);
  view();
  EXPECT_EQ(queued().size(), 1u);
  EXPECT_EQ(counter(world_counter::kLeafVisits), 1u);

  // With no-cull the planes are not looked at.
  variable(kNoCullVariable, 1);
  view();
  EXPECT_EQ(queued().size(), 2u);
}

TEST_F(WorldWalk, APlaneANodeLiesWhollyInFrontOfIsNotTestedBelowIt) {
  view_plane(2, 1, 0, 0, -150);  // the root lies wholly in front of it
  // A leaf box behind that plane is only culled if the plane is tested again.
  vec(w.front + WorldNode::kMins, -300, -100, -100);
  vec(w.front + WorldNode::kMaxs, -200, 100, 100);
  view();
  EXPECT_EQ(queued_surfaces(), std::vector<uint32_t>{front_surface});

  // A plane the root crosses is still tested at the leaf.
  view_plane(2, 1, 0, 0, -50);
  view();
  EXPECT_EQ(queued().size(), 1u);
}

TEST_F(WorldWalk, AMissingWorldIsReportedUnlessTheMarksAreLocked) {
  w32(c, kWorldPointer, 0);
  EXPECT_EQ(report_of([&] { view(); }).text, "no world");
  variable(kLockNodeMarksVariable, 1);
  EXPECT_NE(trace_of([&] { view(); }).find("nothing walked"), std::string::npos);
  EXPECT_TRUE(queued().empty());
}

TEST_F(WorldWalk, LockedMarksStayAsTheyWere) {
  view();
  variable(kLockNodeMarksVariable, 1);
  vec(kViewPvsOrigin, -50, 0, 0);
  view();
  EXPECT_EQ(queued_surfaces(), (std::vector<uint32_t>{front_surface, front_surface}));
}

// Inline models: a submodel of consecutive table entries behind render model 1.
class InlineModel : public WalkGuest {
 public:
  void SetUp() override {
    surfaces = zeroed(3 * SurfaceTableEntry::kSize);
    sub = zeroed(Submodel::kSize);
    vec(sub + Submodel::kMaxs, 10, 10, 10);
    w32(c, sub + Submodel::kFirstSurface, surfaces);
    w32(c, kRenderModelCount, 2);
    w32(c, kRenderModels + RenderModel::kSize + RenderModel::kBrushModel, sub);
    e = zeroed(SceneEntity::kSize);
    w32(c, e + SceneEntity::kModel, 1);
    w32(c, kCurrentEntityNumber, 4);
    w32(c, kCurrentEntitySortBits, 4 << 12);
  }
  void add(uint32_t data) {
    const uint32_t n = r32(c, sub + Submodel::kSurfaceCount);
    const uint32_t at = surfaces + SurfaceTableEntry::kSize * n;
    w32(c, at + SurfaceTableEntry::kShader, shader(2));
    w32(c, at + SurfaceTableEntry::kData, data);
    w32(c, sub + Submodel::kSurfaceCount, n + 1);
  }
  uint32_t surfaces = 0, sub = 0, e = 0;
};

TEST_F(InlineModel, AModelOutsideTheViewQueuesAndStampsNothing) {
  add(triangles());
  box_answers[sub] = kCullOutside;
  call_c<void>(kQueueInlineModelSurfaces.address, e);
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(r32(c, surfaces), 0u);
  EXPECT_EQ(log, std::vector<std::string>{"box " + hex(sub)});
}

TEST_F(InlineModel, AModelWithoutSurfacesStillGetsItsLighting) {
  call_c<void>(kQueueInlineModelSurfaces.address, e);
  EXPECT_EQ(log.back(), "LightInlineModel " + hex(sub));
  EXPECT_TRUE(queued().empty());
}

TEST_F(InlineModel, TheEntityLightFlagIsTheMaskSoOnlyTheFirstLightCanStay) {
  // Only the second light reaches the model, so the flag is 1 and stands for light 0.
  light(0, 100, 100, 100, 1);
  light(1, 5, 5, 5, 20);
  on_light_inline = [&](uint32_t) { w32(c, e + SceneEntity::kViewScratch, 1); };
  const uint32_t g = grid({0, 0, 0}, {10, 10, 10});
  const uint32_t f = face(1, 0, 0, 99.5f);
  const uint32_t t = triangles();
  add(g);
  add(f);
  add(t);
  call_c<void>(kQueueInlineModelSurfaces.address, e);
  EXPECT_EQ(r32(c, g + GridSurface::kLightMasks), 0u);
  EXPECT_EQ(r32(c, f + FaceSurface::kLightMasks), 1u);
  EXPECT_EQ(r32(c, t + TriangleSurface::kLightMasks), 1u);
  const auto q = queued();
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[0].second, 2u << 22 | 4u << 12);
  EXPECT_EQ(q[1].second & 3, 1u);
  EXPECT_EQ(counter(world_counter::kLightCulledSurfaces), 1u);
  EXPECT_EQ(log[2], "local sphere " + hex(g + GridSurface::kCentre));
}

TEST_F(InlineModel, ClippingNoLightsCountsALightCulledPatch) {
  const uint32_t g = grid({0, 0, 0}, {1, 1, 1});
  w32(c, g + GridSurface::kLightMasks, 9);
  EXPECT_EQ(call_c<uint32_t>(kClipLightBitsToPatch.address, g, 0u), 0u);
  EXPECT_EQ(r32(c, g + GridSurface::kLightMasks), 0u);
  EXPECT_EQ(counter(world_counter::kLightCulledSurfaces), 1u);
}

}  // namespace
}  // namespace recomp::engine::testing
