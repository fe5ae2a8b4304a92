// Depth-tested flares: the walk that releases stale and faded records, the depth test and its
// fade, and the squares written straight into the batch.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <tuple>

#include "engine/renderer/scene_entities/flares.h"
#include "engine/renderer/scene_entities/lighting.h"
#include "engine/renderer/scene_entities/tests/shadow_guest.h"

namespace recomp::engine::testing {
namespace {


// A projection whose depth d lies at eye distance 1 / (1 - d); the view in frame 10, scene 3.
struct DepthRun {
  ShadowGuest s;
  uint32_t state = scene_building_state(s.c);
  float depth = 0.5f;  // what glReadPixels answers
  std::vector<std::vector<uint32_t>> batches;  // per flush: the six indexes, then the first colour

  DepthRun() {
    s.g.f32(kViewAt + ViewRecord::kProjection + 40, -1.0f);
    s.g.f32(kViewAt + ViewRecord::kProjection + 44, -1.0f);
    s.g.f32(kViewAt + ViewRecord::kProjection + 56, -2.0f);
    w32(s.c, kViewAt + ViewRecord::kFrameNumber, 10);
    w32(s.c, kViewAt + ViewRecord::kSceneNumber, 3);
    w32(s.c, kViewAt + ViewRecord::kViewportWidth, 640);
    w32(s.c, kViewAt + ViewRecord::kViewportHeight, 480);
    w32(s.c, kTimeAt, 2000);
    s.g.f32(kOverbrightScale, 1.0f);
    s.g.f32(kColorByteScale, 255.0f);
    w32(s.c, kDepthFlareShader, 0x7700);
    for (auto [cell, name, words] : std::initializer_list<std::tuple<uint32_t, const char*, uint32_t>>{
             {kGlPushMatrixCell, "glPushMatrix", 0}, {kGlPopMatrixCell, "glPopMatrix", 0},
             {kGlMatrixModeCell, "glMatrixMode", 1}, {kGlOrthoCell, "glOrtho", 12}})
      s.d.stdcall(cell, name, words);
    s.d.stdcall(kGlReadPixelsCell, "glReadPixels", 7, [this](CpuContext& x) {
      s.g.f32(arg(x, 7), depth);
      return 0u;
    });
    s.g.stub_at(service::kStartBatch, [this](CpuContext& x) {
      s.d.calls.push_back({"StartBatch", {arg(x, 1), arg(x, 2)}});
      w32(x, Tess::at(Tess::kNumVertexes), 0);
      w32(x, Tess::at(Tess::kNumIndexes), 0);
      ret(x);
    });
    s.g.stub_at(service::kFlushBatch, [this](CpuContext& x) {
      std::vector<uint32_t> b;
      for (uint32_t k = 0; k < 6; ++k) b.push_back(r32(x, Tess::at(Tess::kIndexes) + 4 * k));
      b.push_back(r32(x, Tess::at(Tess::kVertexColors)));
      b.push_back(r32(x, Tess::at(Tess::kNumVertexes)));
      b.push_back(r32(x, Tess::at(Tess::kVertexColorsSet)));
      batches.push_back(b);
      ret(x);
    });
    setting(FlareSetting::DepthFlares, 1);
    setting(FlareSetting::DepthFlareFade, 100);  // 1 ms is 0.1 of the fade
    setting(FlareSetting::DepthFlareSize, 0);
    s.g.call_c<void>(kResetDepthFlares.address);
  }
  void setting(FlareSetting which, int32_t value) { s.d.variable(flare_setting_slot(s.c, which), value); }
  // Takes a record off the free list and puts it at the head of the active list.
  uint32_t submit(int32_t frame, uint32_t scene, float eye_depth, uint32_t visible = 0) {
    const uint32_t record = r32(s.c, state + SceneBuildingState::kFreeDepthFlares);
    w32(s.c, state + SceneBuildingState::kFreeDepthFlares, r32(s.c, record));
    w32(s.c, record, r32(s.c, state + SceneBuildingState::kActiveDepthFlares));
    w32(s.c, state + SceneBuildingState::kActiveDepthFlares, record);
    w32(s.c, record + DepthFlare::kFrameNumber, static_cast<uint32_t>(frame));
    w32(s.c, record + DepthFlare::kSceneNumber, scene);
    w32(s.c, record + DepthFlare::kVisible, visible);
    w32(s.c, record + DepthFlare::kWindowX, 100);
    w32(s.c, record + DepthFlare::kWindowY, 50);
    s.g.f32(record + DepthFlare::kEyeDepth, eye_depth);
    for (uint32_t k = 0; k < 3; ++k) s.g.f32(record + DepthFlare::kColor + 4 * k, k == 0 ? 1.0f : 0.5f);
    s.g.f32(record + DepthFlare::kIntensity, 0.75f);
    return record;
  }
  std::vector<uint32_t> active() {
    std::vector<uint32_t> out;
    for (uint32_t at = r32(s.c, state + SceneBuildingState::kActiveDepthFlares); at != 0; at = r32(s.c, at))
      out.push_back(at);
    return out;
  }
  float intensity(uint32_t record) { return load<float>(s.c, record + DepthFlare::kIntensity); }
  void run() { s.g.call_c<void>(kDrawDepthFlares.address); }
};

TEST(DrawDepthFlares, OffLeavesEvenStaleRecords) {
  DepthRun r;
  const uint32_t stale = r.submit(5, 3, -2.0f);
  r.setting(FlareSetting::DepthFlares, 0);
  r.run();
  EXPECT_EQ(r.active(), std::vector<uint32_t>{stale});
  EXPECT_TRUE(r.s.d.calls.empty());
}

TEST(DrawDepthFlares, StaleReleasedOtherSceneKeptVisibleOneFadesInAndIsDrawn) {
  DepthRun r;
  const uint32_t seen = r.submit(10, 3, -2.0f);
  const uint32_t other = r.submit(9, 4, -2.0f);
  const uint32_t stale = r.submit(8, 3, -2.0f);
  r.run();
  // The stale record went back before any test; the other scene's record is kept at 0, not drawn.
  EXPECT_EQ(r.active(), (std::vector<uint32_t>{other, seen}));
  EXPECT_EQ(r32(r.s.c, r.state + SceneBuildingState::kFreeDepthFlares), stale);
  EXPECT_EQ(r.intensity(other), 0.0f);
  EXPECT_EQ(r.s.d.of("glReadPixels"),
            (std::vector<Call>{{"glReadPixels", {100, 50, 1, 1, 0x1902, 0x1406, r.s.d.of("glReadPixels")[0].args[6]}}}));
  EXPECT_FLOAT_EQ(r.intensity(seen), float(1 * kDepthFadeTime * 100));
  EXPECT_EQ(r32(r.s.c, seen + DepthFlare::kVisible), 1u);
  EXPECT_EQ(r32(r.s.c, seen + DepthFlare::kChangeTime), 1999u);
  ASSERT_EQ(r.batches.size(), 1u);
  // Colour bytes: 0.1 x 255 = 25.5 -> 25 for red, 12 for green and blue, alpha 255.
  EXPECT_EQ(r.batches[0], (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0xff0c0c19, 4, 1}));
  EXPECT_EQ(r.s.d.of("StartBatch"), (std::vector<Call>{{"StartBatch", {0x7700, 0}}}));
  // Size: 640 x (0 - 8 / -2) = 2560 about the window pixel.
  EXPECT_EQ(load<float>(r.s.c, Tess::at(Tess::kPositions) + 32 + 4), 50.0f + 2560.0f);
}

TEST(DrawDepthFlares, AHiddenFlareFadesOutFromTheStartValueAndAFadedOneIsReleased) {
  DepthRun r;
  const uint32_t hidden = r.submit(10, 3, -100.0f, 1);
  r.run();
  EXPECT_FLOAT_EQ(r.intensity(hidden), float(kDepthFadeOutStart - kDepthFadeTime * 100));
  EXPECT_EQ(r32(r.s.c, hidden + DepthFlare::kVisible), 0u);
  EXPECT_EQ(r.batches.size(), 1u);

  w32(r.s.c, kTimeAt, 2000 + 20);  // long past the fade: released, nothing drawn
  r.run();
  EXPECT_TRUE(r.active().empty());
  EXPECT_EQ(r.batches.size(), 1u);
}

}  // namespace
}  // namespace recomp::engine::testing
