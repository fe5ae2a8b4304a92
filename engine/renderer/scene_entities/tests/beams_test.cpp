#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/variables/console_variable.h"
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
    s.g.f64(kDegreesToRadians, M_PI / 180);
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
  void setting(BeamSetting which, float value, int32_t integer) {
    const uint32_t v = s.g.alloc(ConsoleVariable::kSize);
    s.g.f32(v + ConsoleVariable::kFloat, value);
    s.set(v + ConsoleVariable::kInteger, static_cast<uint32_t>(integer));
    s.set(beam_setting_slot(s.c, which), v);
  }
  // The centre of the ring whose first vertex is v.
  std::vector<float> ring_centre(int32_t v) {
    std::vector<float> sum(3, 0.0f);
    for (int32_t k = 0; k < 4; ++k)
      for (size_t a = 0; a < 3; ++a) sum[a] += s.position(v + k)[a] / 4;
    return sum;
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

TEST_F(Beams, TheCoreFacesTheViewerFromTheOldOriginWithTheWidthSetting) {
  ends({100, 0, 0}, {0, 0, 0});
  setting(BeamSetting::CoreWidth, 0, 6);
  call_c<void, kAddBeamCore>(s.c);
  EXPECT_EQ(s.position(0), (std::vector<float>{0, 0, 6}));  // right = (0, 0, 1)
  EXPECT_EQ(s.position(1), (std::vector<float>{0, 0, -6}));
  EXPECT_EQ(s.position(2), (std::vector<float>{100, 0, 6}));
  EXPECT_EQ(s.position(3), (std::vector<float>{100, 0, -6}));
  EXPECT_EQ(s.coords(0)[0], 0.0f);
  const float at_100 = s.coords(2)[0];
  EXPECT_GT(at_100, 0.0f);
  // 99.9 long counts as 99; an unset width is 0.
  s.counts(0, 0);
  s.set(beam_setting_slot(s.c, BeamSetting::CoreWidth), 0);
  ends({99.9f, 0, 0}, {0, 0, 0});
  call_c<void, kAddBeamCore>(s.c);
  EXPECT_FLOAT_EQ(s.coords(2)[0], at_100 * 99 / 100);
  EXPECT_EQ(s.position(0), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(s.field(TB::kNumIndexes), 6);
}

// Rings along a beam from the old origin (0, 0, 0) along +x.
TEST_F(Beams, RingsAreSpacedBySegmentsFromTheOldOrigin) {
  struct Case {
    float length, segment;
    int32_t rings;
    float first, last;  // distance of the first and last ring from the old origin
    bool mended;
  };
  const Case cases[] = {
      {100, 10, 9, 10, 90, false},
      {15, 10, 1, 0, 0, false},
      {5, 10, 1, 0, 0, false},
      {100, 0, 1, 0, 0, true},
      {100, -5, 1, 0, 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.length << " / " << k.segment);
    s.counts(0, 0);
    ends({k.length, 0, 0}, {0, 0, 0});
    setting(BeamSetting::SegmentLength, k.segment, 0);
    setting(BeamSetting::RingWidth, 0, 4);
    const std::string notes = s.g.trace_of([&] { call_c<void, kAddBeamRings>(s.c); });
    EXPECT_EQ(notes.find("one ring") != std::string::npos, k.mended);
    ASSERT_EQ(s.field(TB::kNumVertexes), 4 * k.rings);
    EXPECT_EQ(s.field(TB::kNumIndexes), 6 * k.rings);
    const std::vector<float> first = ring_centre(0), last = ring_centre(4 * (k.rings - 1));
    EXPECT_NEAR(first[0], k.first, 1e-4);
    EXPECT_NEAR(last[0], k.last, 1e-4);
    for (float a : {first[1], first[2]}) EXPECT_NEAR(a, 0.0f, 1e-4);
  }
}

TEST_F(Beams, ARingIsASquareAcrossTheBeamWithTheEntityColour) {
  ends({0, 0, 30}, {0, 0, 0});
  setting(BeamSetting::SegmentLength, 10, 0);
  setting(BeamSetting::RingWidth, 0, 4);
  call_c<void, kAddBeamRings>(s.c);
  ASSERT_EQ(s.field(TB::kNumVertexes), 8);
  const float radius = std::hypot(s.position(0)[0], s.position(0)[1]);
  EXPECT_GT(radius, 0.0f);
  for (int32_t v = 0; v < 4; ++v) {
    const std::vector<float> p = s.position(v), q = s.position((v + 1) % 4);
    EXPECT_EQ(p[2], 10.0f) << v;
    EXPECT_NEAR(std::hypot(p[0], p[1]), radius, 1e-4) << v;
    EXPECT_NEAR(p[0] * q[0] + p[1] * q[1], 0.0f, 1e-3) << v;  // neighbours a quarter turn apart
    EXPECT_EQ(s.rgba(v) & 0xFFFFFF, 0xC86432u) << v;
  }
  const std::vector<std::vector<float>> coords = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
  for (int32_t v = 0; v < 4; ++v) {
    const std::vector<float> st = s.coords(v);
    EXPECT_EQ(std::vector<float>(st.begin(), st.begin() + 2), coords[v]) << v;
  }
  EXPECT_EQ(s.indexes(0, 12), (std::vector<uint32_t>{0, 1, 3, 3, 1, 2, 4, 5, 7, 7, 5, 6}));
  EXPECT_EQ(s.field(TB::kVertexColorsSet), 1);
  // Twice the width, twice the distance from the axis.
  s.counts(0, 0);
  setting(BeamSetting::RingWidth, 0, 8);
  call_c<void, kAddBeamRings>(s.c);
  EXPECT_NEAR(std::hypot(s.position(0)[0], s.position(0)[1]), 2 * radius, 1e-4);
}

TEST_F(Beams, AFullBatchIsFlushedBetweenRings) {
  ends({30, 0, 0}, {0, 0, 0});
  setting(BeamSetting::SegmentLength, 10, 0);
  setting(BeamSetting::RingWidth, 0, 4);
  s.counts(992, 30);
  call_c<void, kAddBeamRings>(s.c);
  EXPECT_EQ(s.names(), (std::vector<std::string>{"FlushBatch", "StartBatch"}));
  EXPECT_TRUE(s.restarted_same());
  // The second ring starts the new batch at vertex 0.
  EXPECT_EQ(s.field(TB::kNumVertexes), 4);
  EXPECT_EQ(s.indexes(0, 6), (std::vector<uint32_t>{0, 1, 3, 3, 1, 2}));
  EXPECT_NEAR(ring_centre(0)[0], 20.0f, 1e-4);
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
