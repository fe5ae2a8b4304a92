#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/renderer/gl/cells.h"
#include "engine/renderer/scene_entities/surfaces.h"
#include "engine/renderer/scene_entities/tests/surfaces_guest.h"

namespace recomp::engine::testing {
namespace {

using TB = TessellationBuffer;

// A beam from (0, 0, 0) to (100, 0, 0) seen from (50, 100, 0): its quads face +z.
class Beams : public ::testing::Test {
 protected:
  SurfaceGuest s;
  std::vector<std::vector<float>> strip;

  Beams() {
    s.floats(SurfaceGuest::kView + ViewRecord::kView + Orientation::kOrigin, {50, 100, 0});
    s.set(s.entity + SceneEntity::kColor, 0x40C86432);  // red 0x32, green 0x64, blue 0xC8, alpha 0x40
    ends({0, 0, 0}, {100, 0, 0});
    s.set(kWhiteImage, 0x7700);
    s.routine(service::kBindImage, "BindImage", 1);
    s.routine(service::kSetRenderState, "SetRenderState", 1);
    s.stdcall(kGlColor3fCell, "glColor3f", 3);
    s.stdcall(kGlBeginCell, "glBegin", 1);
    s.stdcall(kGlEndCell, "glEnd", 0);
    s.stdcall(kGlVertex3fvCell, "glVertex3fv", 1, [this](CpuContext& cx) {
      strip.push_back(s.vec(arg(cx, 1)));
      return 0u;
    });
  }
  void ends(std::vector<float> origin, std::vector<float> old_origin) {
    s.floats(s.entity + SceneEntity::kOrigin, origin);
    s.floats(s.entity + SceneEntity::kCameraPoint, old_origin);
  }
};

TEST_F(Beams, AQuadStretchesBetweenItsEndsWithTheFirstCornerDimmed) {
  s.counts(4, 6);
  for (int32_t v = 4; v < 8; ++v) s.set(SurfaceGuest::at(TB::kVertexColors) + 4 * static_cast<uint32_t>(v), 0xEE000000);
  const uint32_t start = s.vector({0, 0, 0}), end = s.vector({100, 0, 0}), right = s.vector({0, 0, 1});
  call_c<void, kAddBeamQuad>(s.c, start, end, right, 99.0f, 6.0f);
  EXPECT_EQ(s.position(4), (std::vector<float>{0, 0, 6}));
  EXPECT_EQ(s.position(5), (std::vector<float>{0, 0, -6}));
  EXPECT_EQ(s.position(6), (std::vector<float>{100, 0, 6}));
  EXPECT_EQ(s.position(7), (std::vector<float>{100, 0, -6}));
  EXPECT_EQ(s.indexes(6, 6), (std::vector<uint32_t>{4, 5, 6, 6, 5, 7}));
  const float far_s = s.coords(6)[0];
  EXPECT_GT(far_s, 0.0f);
  EXPECT_EQ(s.coords(7)[0], far_s);
  EXPECT_EQ(s.coords(4)[0], 0.0f);
  EXPECT_EQ(s.coords(5)[1], 1.0f);
  EXPECT_EQ(s.coords(6)[1], 0.0f);
  // The alpha byte is not written; only the first corner's colour is scaled.
  for (int32_t v = 5; v < 8; ++v) EXPECT_EQ(s.rgba(v), 0xEEC86432u) << v;
  EXPECT_EQ(s.rgba(4) >> 24, 0xEEu);
  EXPECT_NE(s.rgba(4), 0xEEC86432u);
  EXPECT_LE(s.rgba(4) & 0xFF, 0x32u);
  EXPECT_EQ(s.field(TB::kNumVertexes), 8);
  EXPECT_EQ(s.field(TB::kNumIndexes), 12);
  EXPECT_EQ(s.field(TB::kVertexColorsSet), 1);
}

TEST_F(Beams, ACrossedBeamIsFourQuadsTurnedByEighthsOfATurn) {
  call_c<void, kAddCrossedBeamQuads>(s.c);
  EXPECT_EQ(s.field(TB::kNumVertexes), 16);
  EXPECT_EQ(s.field(TB::kNumIndexes), 24);
  const float h = 8.0f * std::sqrt(0.5f);
  const std::vector<std::vector<float>> first_corner = {{0, 0, 8}, {0, -h, h}, {0, -8, 0}, {0, -h, -h}};
  for (int32_t q = 0; q < 4; ++q) {
    const std::vector<float> p = s.position(4 * q);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(std::fabs(p[a]), std::fabs(first_corner[q][a]), 1e-4) << q << " " << a;
    EXPECT_NEAR(p[1] * p[1] + p[2] * p[2], 64.0f, 1e-3) << q;  // half width exactly 8
  }
  // The texture runs from the origin; a length of 99.9 counts as 99.
  const float at_100 = s.coords(2)[0];
  s.counts(0, 0);
  ends({0, 0, 0}, {99.9f, 0, 0});
  call_c<void, kAddCrossedBeamQuads>(s.c);
  EXPECT_FLOAT_EQ(s.coords(2)[0], at_100 * 99 / 100);
  EXPECT_EQ(s.position(2)[0], 99.9f);
}

// The quads keep the batch within its limits.
TEST_F(Beams, AFullBatchIsFlushedBetweenQuads) {
  s.counts(994, 100);
  const std::string notes = s.g.trace_of([&] { call_c<void, kAddCrossedBeamQuads>(s.c); });
  EXPECT_EQ(s.names(), (std::vector<std::string>{"FlushBatch", "StartBatch"}));
  EXPECT_TRUE(s.restarted_same());
  EXPECT_EQ(s.field(TB::kNumVertexes), 12);
  EXPECT_NE(notes.find("flushed before the quad"), std::string::npos);
}

TEST_F(Beams, TheTubeIsAClosedStripAroundTheBeam) {
  ends({0, 0, 0}, {0, 0, 0});
  call_c<void, kAddBeamTube>(s.c);
  EXPECT_TRUE(s.calls.empty()) << "no length, no GL";

  ends({0, 0, 0}, {0, 0, 50});
  call_c<void, kAddBeamTube>(s.c);
  ASSERT_EQ(s.names().size(), 19u);
  EXPECT_EQ(s.calls[0], (Call{"BindImage", {0x7700}}));
  EXPECT_EQ(s.calls[1], (Call{"SetRenderState", {0x22}}));
  EXPECT_EQ(s.calls[2], (Call{"glColor3f", {fbits(1), fbits(0), fbits(0)}}));
  EXPECT_EQ(s.calls[3], (Call{"glBegin", {5}}));
  EXPECT_EQ(s.calls.back().name, "glEnd");
  ASSERT_EQ(strip.size(), 14u);
  EXPECT_EQ(strip[12], strip[0]);
  EXPECT_EQ(strip[13], strip[1]);
  double radius = 0;
  for (size_t k = 0; k < 14; k += 2) {
    EXPECT_EQ(strip[k][2], 0.0f) << k;  // near ring around the origin, across the beam
    EXPECT_NEAR(strip[k + 1][2] - strip[k][2], 50.0f, 1e-4) << k;
    const double r = std::hypot(strip[k][0], strip[k][1]);
    if (k == 0) radius = r;
    EXPECT_NEAR(r, radius, 1e-4) << k;
  }
  EXPECT_GT(radius, 0.0);
  // Six sides: neighbouring points 60 degrees apart.
  const double turn = std::atan2(strip[2][1], strip[2][0]) - std::atan2(strip[0][1], strip[0][0]);
  EXPECT_NEAR(std::fabs(std::remainder(turn, 2 * M_PI)), M_PI / 3, 1e-4);
}

}  // namespace
}  // namespace recomp::engine::testing
