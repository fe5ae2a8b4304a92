// Stencil shadow volumes: the extrusion, the silhouette search, the two counting passes and the
// darkening after the scene.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <utility>

#include "engine/renderer/scene_entities/tests/shadow_guest.h"

namespace recomp::engine::testing {
namespace {

// The silhouette strips of one pass as (first vertex, far end) pairs; the strip's four
// vertexes are checked to be i, i + n, j, j + n.
std::vector<std::pair<uint32_t, uint32_t>> strips(ShadowGuest& s, uint32_t n, size_t from, size_t to) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  const std::vector<Call>& calls = s.d.calls;
  for (size_t k = from; k < to; ++k) {
    if (calls[k].name != "glBegin") continue;
    EXPECT_EQ(calls[k].args, std::vector<uint32_t>{5});
    std::array<uint32_t, 4> v{};
    for (uint32_t m = 0; m < 4; ++m) v[m] = (calls[k + 1 + m].args.at(0) - ShadowGuest::at(0)) / 16;
    EXPECT_EQ(v[1], v[0] + n);
    EXPECT_EQ(v[3], v[2] + n);
    EXPECT_EQ(calls[k + 5].name, "glEnd");
    out.emplace_back(v[0], v[2]);
  }
  return out;
}

// The index of the k-th call named `name`.
size_t nth(const ShadowGuest& s, const std::string& name, size_t k) {
  for (size_t i = 0; i < s.d.calls.size(); ++i)
    if (s.d.calls[i].name == name && k-- == 0) return i;
  ADD_FAILURE() << "no " << name;
  return 0;
}

// A unit cube, outward winding. Lit from +z only the top's two triangles face the light; the
// sides are exactly perpendicular and count as unlit.
void cube(ShadowGuest& s) {
  s.vertexes(8);
  for (uint32_t i = 0; i < 8; ++i) s.position(i, float(i & 1), float(i >> 1 & 1), float(i >> 2 & 1));
  s.indexes({4, 5, 7, 4, 7, 6,   // top
             0, 2, 3, 0, 3, 1,   // bottom
             0, 1, 5, 0, 5, 4,   // y = 0
             2, 6, 7, 2, 7, 3,   // y = 1
             0, 4, 6, 0, 6, 2,   // x = 0
             1, 3, 7, 1, 7, 5});  // x = 1
}

TEST(DrawShadowVolume, ClosedCubeLitFromAboveDrawsItsTopRimInBothPasses) {
  ShadowGuest s;
  cube(s);
  s.g.call_c<void>(kDrawShadowVolume.address);
  const size_t second = nth(s, "glCullFace", 1);
  const std::set<std::pair<uint32_t, uint32_t>> rim{{4, 5}, {5, 7}, {7, 6}, {6, 4}};
  for (auto [from, to] : {std::pair<size_t, size_t>{0, second}, {second, s.d.calls.size()}}) {
    const auto found = strips(s, 8, from, to);
    EXPECT_EQ(found.size(), 4u);  // not the top's diagonal, nothing of the unlit faces
    EXPECT_EQ(std::set(found.begin(), found.end()), rim);
  }
  // The extruded copies: 512 units away from the light, the fourth float and the count untouched.
  EXPECT_EQ(s.coordinate(8 + 7, 2), 1.0f - 512.0f);
  EXPECT_EQ(s.coordinate(8 + 7, 0), 1.0f);
  EXPECT_EQ(r32(s.c, ShadowGuest::at(15) + 12), 0u);
  EXPECT_EQ(r32(s.c, Tess::at(Tess::kNumVertexes)), 8u);
}

TEST(DrawShadowVolume, OpenLitTriangleGetsAQuadOnEveryEdge) {
  ShadowGuest s;
  s.vertexes(3);
  s.position(0, 0, 0, 0);
  s.position(1, 1, 0, 0);
  s.position(2, 0, 1, 0);
  s.indexes({0, 1, 2});
  s.g.call_c<void>(kDrawShadowVolume.address);
  const auto found = strips(s, 3, 0, nth(s, "glCullFace", 1));
  EXPECT_EQ(found, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {1, 2}, {2, 0}}));
}

// A fan of 33 lit triangles about vertex 0 whose open edge 0 -> 1 comes last: vertex 0 already
// holds 32 edges, so that edge is dropped and never becomes a silhouette quad.
TEST(DrawShadowVolume, AVertexKeepsOnlyThirtyTwoEdges) {
  ShadowGuest s;
  s.vertexes(35);
  s.position(0, 0, 0, 0);
  for (uint32_t k = 1; k < 35; ++k) {
    const double a = 0.05 * k;
    s.position(k, float(std::cos(a)), float(std::sin(a)), 0);
  }
  std::vector<uint32_t> list;
  for (uint32_t k = 2; k <= 33; ++k) list.insert(list.end(), {0, k, k + 1});
  list.insert(list.end(), {0, 1, 2});
  s.indexes(list);
  s.g.call_c<void>(kDrawShadowVolume.address);
  const auto found = strips(s, 35, 0, nth(s, "glCullFace", 1));
  EXPECT_EQ(found.size(), 34u);  // 33 rim edges and 34 -> 0
  for (auto [from, to] : found) EXPECT_FALSE(from == 0 && to == 1);
}

TEST(DrawShadowVolume, SetUpAndPassesAndTheMirroredViewSwapsCullFaces) {
  for (uint32_t mirror : {0u, 1u}) {
    ShadowGuest s;
    w32(s.c, kMirrorAt, mirror);
    s.vertexes(3);
    s.indexes({});
    s.g.call_c<void>(kDrawShadowVolume.address);
    const uint32_t first = mirror ? 0x404 : 0x405, second = mirror ? 0x405 : 0x404;
    EXPECT_EQ(s.d.calls, (std::vector<Call>{{"BindImage", {kWhite}},
                                            {"glEnable", {0xb44}},
                                            {"SetRenderState", {0x12}},
                                            {"glColor3f", {fbits(0.2f), fbits(0.2f), fbits(0.2f)}},
                                            {"glColorMask", {0, 0, 0, 0}},
                                            {"glEnable", {0xb90}},
                                            {"glStencilFunc", {0x207, 1, 255}},
                                            {"glCullFace", {first}},
                                            {"glStencilOp", {0x1e00, 0x1e00, 0x1e02}},
                                            {"glCullFace", {second}},
                                            {"glStencilOp", {0x1e00, 0x1e00, 0x1e03}},
                                            {"glColorMask", {1, 1, 1, 1}}}))
        << "mirror " << mirror;
  }
}

TEST(DrawShadowVolume, LimitsOfTheBatchAndTheStencilBuffer) {
  struct Case {
    int32_t vertexes;
    uint32_t stencil_bits;
    bool draws;
  };
  for (const Case& k : {Case{499, 8, true}, Case{500, 8, false}, Case{3, 4, true}, Case{3, 3, false}}) {
    ShadowGuest s;
    w32(s.c, kGlStencilBits, k.stencil_bits);
    s.vertexes(k.vertexes);
    s.position(0, 0, 0, 0);
    s.position(1, 1, 0, 0);
    s.position(2, 0, 1, 0);
    s.indexes({0, 1, 2});
    s.g.call_c<void>(kDrawShadowVolume.address);
    EXPECT_EQ(s.d.of("glBegin").size(), k.draws ? 6u : 0u) << k.vertexes << " " << k.stencil_bits;
    EXPECT_EQ(s.d.calls.empty(), !k.draws);
  }
}

TEST(DrawShadowVolume, TriangleIndexingPastTheBatchCastsNoShadow) {
  ShadowGuest s;
  s.vertexes(3);
  s.position(0, 0, 0, 0);
  s.position(1, 1, 0, 0);
  s.position(2, 0, 1, 0);
  s.indexes({0, 1, 2, 0, 2, 900});
  s.g.call_c<void>(kDrawShadowVolume.address);
  EXPECT_EQ(s.d.of("glBegin").size(), 6u);
}

TEST(DarkenShadowedPixels, MultipliesTheStencilledPixelsOnlyInStencilMode) {
  ShadowGuest s;
  s.g.call_c<void>(kDarkenShadowedPixels.address);
  const uint32_t m100 = fbits(-100.0f), p100 = fbits(100.0f), m10 = fbits(-10.0f), one = fbits(1.0f);
  EXPECT_EQ(s.d.calls, (std::vector<Call>{{"glEnable", {0xb90}},
                                          {"glStencilFunc", {0x205, 0, 255}},
                                          {"glDisable", {0x3000}},
                                          {"glDisable", {0xb44}},
                                          {"BindImage", {kWhite}},
                                          {"glLoadIdentity", {}},
                                          {"glColor3f", {fbits(0.6f), fbits(0.6f), fbits(0.6f)}},
                                          {"SetRenderState", {0x113}},
                                          {"glBegin", {7}},
                                          {"glVertex3f", {m100, p100, m10}},
                                          {"glVertex3f", {p100, p100, m10}},
                                          {"glVertex3f", {p100, m100, m10}},
                                          {"glVertex3f", {m100, m100, m10}},
                                          {"glEnd", {}},
                                          {"glColor4f", {one, one, one, one}},
                                          {"glDisable", {0xb90}}}));

  for (auto [mode, bits] : {std::pair<int32_t, uint32_t>{1, 8}, {0, 8}, {2, 3}}) {
    ShadowGuest t;
    t.d.variable(kShadowVariable, mode);
    w32(t.c, kGlStencilBits, bits);
    t.g.call_c<void>(kDarkenShadowedPixels.address);
    EXPECT_TRUE(t.d.calls.empty()) << mode << " " << bits;
  }
}

}  // namespace
}  // namespace recomp::engine::testing
