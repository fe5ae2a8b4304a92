// The entity surface routine: the sprite quad, the builder of each beam kind and the axis marker.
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

class EntitySurface : public ::testing::Test {
 protected:
  SurfaceGuest s;

  EntitySurface() {
    s.set(kWhiteImage, 0x7700);
    s.g.f64(kDegreesToRadians, M_PI / 180);
    s.routine(service::kBindImage, "BindImage", 1);
    s.routine(service::kSetRenderState, "SetRenderState", 1);
    for (auto [cell, name, words] : std::initializer_list<std::tuple<uint32_t, const char*, uint32_t>>{
             {kGlLineWidthCell, "glLineWidth", 1},
             {kGlBeginCell, "glBegin", 1},
             {kGlEndCell, "glEnd", 0},
             {kGlColor3fCell, "glColor3f", 3},
             {kGlVertex3fCell, "glVertex3f", 3},
             {kGlVertex3fvCell, "glVertex3fv", 1}})
      s.stdcall(cell, name, words);
    s.set(s.entity + SceneEntity::kColor, 0xFF204080);
    s.g.f32(s.entity + SceneEntity::kRadius, 10);
    // A beam along +x seen from above its middle.
    s.floats(SurfaceGuest::kView + ViewRecord::kView + Orientation::kOrigin, {50, 100, 0});
    s.floats(s.entity + SceneEntity::kOrigin, {100, 0, 0});
    s.floats(s.entity + SceneEntity::kCameraPoint, {0, 0, 0});
    const uint32_t segment = s.g.alloc(ConsoleVariable::kSize);
    s.g.f32(segment + ConsoleVariable::kFloat, 25);
    s.set(beam_setting_slot(s.c, BeamSetting::SegmentLength), segment);
  }
  void kind(int32_t k) { s.set(s.entity + SceneEntity::kType, static_cast<uint32_t>(k)); }
  void build() { call_c<void, kBuildEntitySurface>(s.c); }
};

TEST_F(EntitySurface, EachShapeKindReachesItsBuilder) {
  struct Case {
    int32_t kind;
    int32_t vertexes;            // added to the batch
    std::string first_call;      // the first outside call, if any
    std::vector<float> corner;   // the first vertex's position
  };
  const Case cases[] = {
      {2, 4, "", {100, 10, 10}},  // sprite: centre + left + up
      {3, 0, "BindImage", {}},    // tube, in immediate mode
      {4, 4, "", {0, 0, 0}},      // core, from the old origin, unset width 0
      {5, 12, "", {25, 0, 0}},    // rings: 100 / 25 gives 3, one segment on
      {6, 16, "", {100, 0, -8}},  // crossed, from the origin: its right is the core's reversed
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    s.counts(0, 0);
    s.calls.clear();
    kind(k.kind);
    build();
    EXPECT_EQ(s.field(TB::kNumVertexes), k.vertexes);
    if (k.first_call.empty()) {
      EXPECT_TRUE(s.calls.empty());
    } else {
      ASSERT_FALSE(s.calls.empty());
      EXPECT_EQ(s.calls[0].name, k.first_call);
    }
    if (!k.corner.empty()) {
      const std::vector<float> p = s.position(0);
      if (k.kind == 5) {  // the rings' corner lies off the axis: compare only along it
        EXPECT_NEAR(p[0], k.corner[0], 1e-4);
      } else {
        for (size_t a = 0; a < 3; ++a) EXPECT_NEAR(p[a], k.corner[a], 1e-4) << a;
      }
    }
  }
}

TEST_F(EntitySurface, SpriteRollsAndMirrors) {
  struct Case {
    float rotation;
    uint32_t mirror;
    std::vector<float> left, up;  // the quad's half extents, read back from its corners
  };
  const Case cases[] = {
      {0, 0, {0, 10, 0}, {0, 0, 10}},
      {NAN, 0, {0, 10, 0}, {0, 0, 10}},
      {90, 0, {0, 0, -10}, {0, 10, 0}},
      {0, 1, {0, -10, 0}, {0, 0, 10}},
  };
  kind(2);
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.rotation << " mirror " << k.mirror);
    s.counts(0, 0);
    s.g.f32(s.entity + kSceneEntitySpriteRotation, k.rotation);
    s.set(SurfaceGuest::kView + ViewRecord::kIsMirror, k.mirror);
    build();
    // Corner 0 is centre + left + up, corner 1 centre - left + up.
    const std::vector<float> a = s.position(0), b = s.position(1);
    for (size_t i = 0; i < 3; ++i) {
      const float centre = i == 0 ? 100.0f : 0.0f;
      EXPECT_NEAR((a[i] - b[i]) / 2, k.left[i], 1e-4) << i;
      EXPECT_NEAR((a[i] + b[i]) / 2 - centre, k.up[i], 1e-4) << i;
    }
    const std::vector<float> st = s.coords(2);
    EXPECT_EQ(std::vector<float>(st.begin(), st.begin() + 2), (std::vector<float>{1, 1}));
    EXPECT_EQ(s.rgba(0), 0xFF204080u);
  }
}

TEST_F(EntitySurface, OtherKindsDrawTheAxisMarker) {
  const auto f = [](float v) { return fbits(v); };
  const std::vector<Call> marker = {
      {"BindImage", {0x7700}},
      {"glLineWidth", {f(3)}},
      {"glBegin", {1}},
      {"glColor3f", {f(1), f(0), f(0)}},
      {"glVertex3f", {f(0), f(0), f(0)}},
      {"glVertex3f", {f(16), f(0), f(0)}},
      {"glColor3f", {f(0), f(1), f(0)}},
      {"glVertex3f", {f(0), f(0), f(0)}},
      {"glVertex3f", {f(0), f(16), f(0)}},
      {"glColor3f", {f(0), f(0), f(1)}},
      {"glVertex3f", {f(0), f(0), f(0)}},
      {"glVertex3f", {f(0), f(0), f(16)}},
      {"glEnd", {}},
      {"glLineWidth", {f(1)}},
  };
  for (int32_t k : {0, 1, 7, -1, 1000}) {
    SCOPED_TRACE(k);
    s.calls.clear();
    kind(k);
    build();
    EXPECT_EQ(s.calls, marker);
    EXPECT_EQ(s.field(TB::kNumVertexes), 0);
  }
}

}  // namespace
}  // namespace recomp::engine::testing
