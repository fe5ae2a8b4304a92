#include "engine/renderer/scene/tests/scene_guest.h"

namespace recomp::engine::testing {
namespace {

class DrawTest : public SceneGuest {
 public:
  DrawTest() {
    view = alloc(ViewDefinition::kSize);
    std::memset(guest_span(c, view, ViewDefinition::kSize), 0, ViewDefinition::kSize);
    words(view, {0, 0, 640, 480});
    f32(view + ViewDefinition::kFovX, 90.0f);
    f32(view + ViewDefinition::kFovY, 90.0f);
    for (uint32_t i = 0; i < 3; ++i) f32(view + ViewDefinition::kAxis + 16 * i, 1.0f);
    w32(c, view + ViewDefinition::kFlags, kSceneNoWorld);
    text(0x4fa200, "no world");
  }
  void draw() { call_c(kDrawSceneFromView.address, view); }
  // The draw-surface commands appended so far: {number, count} each.
  std::vector<std::pair<uint32_t, int32_t>> surface_commands() {
    std::vector<std::pair<uint32_t, int32_t>> out;
    for (uint32_t at = commands(); at < commands() + static_cast<uint32_t>(used()); at += render_command::kSurfacesSize)
      out.emplace_back(r32(c, at), word(at + render_command::kCount));
    return out;
  }
  uint32_t view = 0;
};

TEST_F(DrawTest, SceneWithoutWorldDrawsOneViewAndClosesTheScene) {
  words(view, {10, 20, 300, 200});
  w32(c, view + ViewDefinition::kTime, 1500);
  w32(c, view + ViewDefinition::kAreaMask, 0xff);
  w32(c, kSceneDefinition + SceneDefinition::kAreaMask, 0x12);
  w32(c, kSceneDefinition + SceneDefinition::kAreaMaskChanged, 1);
  text(view + ViewDefinition::kText, "scene text");
  f32(view + ViewDefinition::kFogWords, 700.0f);
  w32(c, view + ViewDefinition::kSceneWords, 1);  // the sky view allowed
  w32(c, kSceneEntityCount, 3);
  w32(c, kFirstEntity, 1);
  w32(c, kFirstDrawSurface, 4);
  w32(c, kBackEndStateRecord + BackEndState::kProjection2D, 1);

  draw();
  EXPECT_EQ(word(kCurrentView + ViewRecord::kViewportX), 10);
  EXPECT_EQ(word(kCurrentView + ViewRecord::kViewportY), 480 - 220);
  EXPECT_EQ(word(kCurrentView + ViewRecord::kViewportWidth), 300);
  EXPECT_EQ(fl(kCurrentView + ViewRecord::kFogDistance), 700.0f);
  EXPECT_EQ(r32(c, kSceneDefinition + SceneDefinition::kAreaMask), 0x12u);  // bit 0: kept
  EXPECT_EQ(word(kSceneDefinition + SceneDefinition::kAreaMaskChanged), 0);
  EXPECT_EQ(text_at(kSceneDefinition + SceneDefinition::kText), "scene text");
  EXPECT_EQ(word(kSceneDefinition + SceneDefinition::kSkyViewEnabled), 1);
  EXPECT_NEAR(fl(kSceneDefinition + SceneDefinition::kFloatTime), 1.5f, 1e-6);
  EXPECT_EQ(word(kSceneDefinition + SceneDefinition::kEntityCount), 2);
  EXPECT_EQ(r32(c, kSceneDefinition + SceneDefinition::kEntities),
            frame_record + RenderFrameRecord::kEntities + SceneEntity::kSize);
  EXPECT_EQ(r32(c, kSceneDefinition + SceneDefinition::kSurfaces), frame_record + RenderFrameRecord::kDrawSurfaces);
  EXPECT_EQ(word(kBackEndStateRecord + BackEndState::kProjection2D), 0);
  EXPECT_EQ(word(kFrameSceneNumber), 1);
  EXPECT_EQ(word(kFirstEntity), 3);
  EXPECT_EQ(word(kFrontEndMilliseconds), 7);
  // The view code queued the scene's two entities after the four entries of earlier scenes, and
  // the next scene starts behind them.
  EXPECT_EQ(surface_commands(), (std::vector<std::pair<uint32_t, int32_t>>{{1, 2}, {2, 0}}));
  EXPECT_EQ(word(kFirstDrawSurface), 6);
}

TEST_F(DrawTest, ViewportOfAFullWindowStartsAtZero) {
  draw();
  EXPECT_EQ(word(kCurrentView + ViewRecord::kViewportY), 0);
}

TEST_F(DrawTest, WorldlessViewWithoutItsFlagEndsTheFrame) {
  w32(c, view + ViewDefinition::kFlags, 0);
  const auto report = fw::testing::report_of([&] { draw(); });
  ASSERT_TRUE(report);
  EXPECT_EQ(report->code, 1);
  EXPECT_EQ(report->text, "no world");
}

TEST_F(DrawTest, AreaMaskChangedOnlyWhenAWordDiffers) {
  w32(c, kWorldPointer, alloc(256));
  w32(c, view + ViewDefinition::kFlags, 0);
  w32(c, view + ViewDefinition::kAreaMask + 28, 0x80);
  draw();
  EXPECT_EQ(word(kSceneDefinition + SceneDefinition::kAreaMaskChanged), 1);
  EXPECT_EQ(word(kSceneDefinition + SceneDefinition::kAreaMask + 28), 0x80);
  draw();
  EXPECT_EQ(word(kSceneDefinition + SceneDefinition::kAreaMaskChanged), 0);
}

TEST_F(DrawTest, LightsAreDroppedWhenDynamicLightsAreOff) {
  for (const auto& [dynamic, vertex, hardware, lights] :
       {std::tuple{1, 0, 0, 2}, std::tuple{0, 0, 0, 0}, std::tuple{1, 1, 0, 0}, std::tuple{1, 0, 4, 0}}) {
    var(kDynamicLightsVariable, dynamic);
    var(kVertexLightVariable, vertex);
    w32(c, kHardwareType, static_cast<uint32_t>(hardware));
    w32(c, kFirstLight, 0);
    w32(c, kSceneLightCount, 2);
    draw();
    EXPECT_EQ(word(kSceneDefinition + SceneDefinition::kLightCount), lights);
  }
}

TEST_F(DrawTest, SceneDrawingSwitchedOffKeepsTheItemsQueued) {
  var(kNoSceneDrawingVariable, 1);
  w32(c, kScenePolygonCount, 2);
  const uint32_t views = r32(c, kViewCounter);
  draw();
  EXPECT_EQ(r32(c, kViewCounter), views);
  EXPECT_EQ(word(kFirstPolygon), 0);
  EXPECT_EQ(used(), 0);
}

TEST_F(DrawTest, PolygonVisibilityByViewKind) {
  struct Case {
    uint32_t flags;
    int32_t ordinary, portal, sky;
  };
  const Case cases[] = {
      {0, 1, 0, 0},        {0x1, 0, 0, 0},          {0x800000, 1, 1, 0},
      {0x400000, 0, 1, 0}, {0x4000, 0, 0, 1},       {0x4000 | 0x800000, 0, 0, 1},
  };
  const uint32_t polygons = frame_record + RenderFrameRecord::kPolygons;
  w32(c, kSceneDefinition + SceneDefinition::kPolygons, polygons);
  w32(c, kSceneDefinition + SceneDefinition::kPolygonCount, 1);
  w32(c, polygons + ScenePolygon::kSurfaceType, kPolygonSurfaceType);
  for (const Case& k : cases) {
    w32(c, polygons + ScenePolygon::kFlags, k.flags);
    const int32_t expected[] = {k.ordinary, k.portal, k.sky};
    for (int kind = 0; kind < 3; ++kind) {
      w32(c, kCurrentView + ViewRecord::kIsPortal, kind == 1 ? 1 : 0);
      w32(c, kPortalCameraPass, kind == 2 ? 1 : 0);
      w32(c, kSceneDefinition + SceneDefinition::kSurfaceCount, 0);
      call_c(kQueueScenePolygons.address);
      EXPECT_EQ(word(kSceneDefinition + SceneDefinition::kSurfaceCount), expected[kind])
          << std::hex << k.flags << " in view kind " << kind;
    }
  }
  EXPECT_EQ(word(kCurrentEntityNumber), 1022);
  EXPECT_EQ(r32(c, kCurrentEntitySortBits), 0x3fe000u);
  EXPECT_EQ(r32(c, entry(0) + DrawSurface::kSurface), polygons);
}

}  // namespace
}  // namespace recomp::engine::testing
