// The dynamic-light pass: projection, brightness, clipping of triangles and the draws per light.
#include <gtest/gtest.h>

#include <array>
#include <utility>

#include "engine/renderer/backend/tests/stages_guest.h"

namespace recomp::engine::testing {
namespace {

// A light of radius 4 at the origin: texture scale 0.5 / 4, centre 0.5, square 0..1, so a vertex
// on the plane z = 0 lies inside for |x|, |y| <= 4.
struct LightRun {
  StageGuest s;
  uint32_t lights = s.zeroed(SceneLight::kSize * 3);
  std::vector<std::vector<uint32_t>> drawn;  // the index lists handed to DrawBatchElements

  LightRun() {
    w32(s.c, kLightCountAt, 1);
    w32(s.c, kLightsAt, lights);
    w32(s.c, Tess::at(Tess::kLightMask), 1);
    light(0, 4.0f, {0, 0, 0}, {1.0f, 0.5f, 0.0f}, 0);
    s.g.stub_at(service::kDrawBatchElements, [this](CpuContext& x) {
      std::vector<uint32_t> list;
      for (uint32_t k = 0; k < arg(x, 1); ++k) list.push_back(r32(x, arg(x, 2) + 4 * k));
      drawn.push_back(list);
      s.d.calls.push_back({"DrawBatchElements", {arg(x, 1)}});
      ret(x);
    });
  }
  void light(uint32_t l, float radius, std::array<float, 3> origin, std::array<float, 3> colour, uint32_t word) {
    const uint32_t at = lights + SceneLight::kSize * l;
    s.g.f32(at + SceneLight::kIntensity, radius);
    for (uint32_t k = 0; k < 3; ++k) {
      s.g.f32(at + SceneLight::kLocalOrigin + 4 * k, origin[k]);
      s.g.f32(at + SceneLight::kColor + 4 * k, colour[k]);
    }
    w32(s.c, at + SceneLight::kWord, word);
  }
  void run() { s.g.call_c<void>(kProjectBatchLights.address); }
  uint32_t counter(uint32_t offset) { return r32(s.c, kCountersAt + offset); }
  // What the light's arrays held for vertex i (they stay on the guest stack after the call).
  uint32_t colour(uint32_t i) { return r32(s.c, s.d.of("glColorPointer").at(0).args[3] + 4 * i); }
  std::pair<float, float> st(uint32_t i) {
    const uint32_t at = s.d.of("glTexCoordPointer").at(0).args[3] + 8 * i;
    return {load<float>(s.c, at), load<float>(s.c, at + 4)};
  }
};

TEST(ProjectBatchLights, BrightnessFallsWithThePlaneDistanceAndTrianglesAreClipped) {
  LightRun r;
  r.s.vertexes(6);
  const float xs[5] = {0, 5, 6, 7, -5};
  for (uint32_t i = 0; i < 5; ++i) r.s.position(i, xs[i], 0, 0);
  r.s.position(5, 0, 0, 5);  // farther from the plane than the radius, inside the square
  r.s.indexes({1, 2, 3, /* all left: dropped */ 4, 1, 2, /* right and left: kept */ 5, 0, 5});
  r.run();
  ASSERT_EQ(r.drawn, (std::vector<std::vector<uint32_t>>{{4, 1, 2, 5, 0, 5}}));
  EXPECT_EQ(r.colour(0), 0xff0080ffu);  // on the plane: 0.5 x 2 times the colour, rounded
  EXPECT_EQ(r.colour(5), 0xff000000u);  // beyond the radius: black, triangle kept
  EXPECT_EQ(r.st(1), (std::pair<float, float>{-0.125f, 0.5f}));
  EXPECT_EQ(r.counter(28), 6u);
  EXPECT_EQ(r.counter(16), 6u);
  EXPECT_EQ(r.counter(32), 6u);
  EXPECT_EQ(r.s.d.names(),
            (std::vector<std::string>{"glEnableClientState", "glTexCoordPointer", "glEnableClientState",
                                      "glColorPointer", "BindImage", "SetRenderState", "DrawBatchElements"}));
  EXPECT_EQ(r.s.d.of("BindImage")[0].args, (std::vector<uint32_t>{r.s.light_image}));
}

TEST(ProjectBatchLights, TheNormalPicksTheProjectionAxis) {
  struct Case {
    std::array<float, 3> normal;
    std::pair<float, float> st;  // the light at (1, 2, 3) from a vertex at the origin, scale 1/8
  };
  const Case cases[] = {
      {{1, 0, 0}, {0.75f, 0.875f}},         // x: s from y, t from z
      {{0.5f, 0.5f, 0}, {0.625f, 0.875f}},  // tie of x and y goes to y
      {{0, 1, 0}, {0.625f, 0.875f}},         {{0, 0, 1}, {0.625f, 0.75f}},
      {{0.5f, 0.5f, 0.5f}, {0.625f, 0.75f}},  // all alike: z
  };
  for (const Case& k : cases) {
    LightRun r;
    r.light(0, 4.0f, {1, 2, 3}, {1, 1, 1}, 0);
    r.s.vertexes(1);
    r.s.position(0, 0, 0, 0);
    r.s.normal(0, k.normal[0], k.normal[1], k.normal[2]);
    r.s.indexes({0, 0, 0});
    r.run();
    EXPECT_EQ(r.st(0), k.st) << k.normal[0] << " " << k.normal[1] << " " << k.normal[2];
  }
}

TEST(ProjectBatchLights, LightsByMaskAndStateWord) {
  LightRun r;
  w32(r.s.c, kLightCountAt, 3);
  w32(r.s.c, Tess::at(Tess::kLightMask), 0b101);
  r.light(0, 4.0f, {0, 0, 0}, {1, 1, 1}, 4);
  r.light(1, 4.0f, {0, 0, 0}, {1, 1, 1}, 0);  // bit clear
  r.light(2, 4.0f, {0, 0, 0}, {1, 1, 1}, 0);
  r.s.vertexes(3);
  r.s.indexes({0, 1, 2});
  r.run();
  const auto states = r.s.d.of("SetRenderState");
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0].args[0], 0x824u);
  EXPECT_EQ(states[1].args[0], 0x823u);
  EXPECT_EQ(r.counter(28), 6u);
  EXPECT_EQ(r.counter(16), 6u);
}

TEST(ProjectBatchLights, NoTriangleInRangeDrawsNothingAndCountsTheVertexes) {
  LightRun r;
  r.light(0, 4.0f, {100, 0, 0}, {1, 1, 1}, 0);
  r.s.vertexes(3);
  r.s.indexes({0, 1, 2});
  r.run();
  EXPECT_TRUE(r.s.d.calls.empty());
  EXPECT_EQ(r.counter(28), 3u);
  EXPECT_EQ(r.counter(16), 0u);

  LightRun none;
  w32(none.s.c, kLightCountAt, 0);
  none.s.vertexes(3);
  none.s.indexes({0, 1, 2});
  none.run();
  EXPECT_EQ(none.counter(28), 0u);
}

}  // namespace
}  // namespace recomp::engine::testing
