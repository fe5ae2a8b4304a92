#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "engine/renderer/scene/scene.h"
#include "engine/renderer/scene_entities/surfaces.h"
#include "engine/renderer/scene_entities/tests/surfaces_guest.h"
#include "engine/renderer/shaders/shaders.h"
#include "engine/renderer/world/walk.h"

namespace recomp::engine::testing {
namespace {

using TB = TessellationBuffer;

// ---- Scene polygons ----

// A polygon whose vertex i lies at (i, 2i, 3i) with coordinates (i/8, i/4) and colour 0x10203040 + i.
uint32_t polygon(SurfaceGuest& s, int32_t n) {
  const uint32_t p = s.g.alloc(ScenePolygon::kSize);
  const uint32_t v = s.g.alloc(PolygonVertex::kSize * static_cast<uint32_t>(n > 0 ? n : 1));
  s.set(p + ScenePolygon::kSurfaceType, kPolygonSurfaceType);
  s.set(p + ScenePolygon::kVertexCount, static_cast<uint32_t>(n));
  s.set(p + ScenePolygon::kVertexes, v);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t at = v + PolygonVertex::kSize * static_cast<uint32_t>(i);
    const auto fi = static_cast<float>(i);
    s.floats(at, {fi, 2 * fi, 3 * fi, fi / 8, fi / 4});
    s.set(at + PolygonVertexFields::kColor, 0x10203040u + static_cast<uint32_t>(i));
  }
  return p;
}

TEST(PolygonSurfaces, CopiedAsAFanAroundTheFirstVertex) {
  struct Case {
    int32_t n;
    std::vector<uint32_t> fan;  // relative to the first batch vertex
  };
  const Case cases[] = {{2, {}}, {3, {0, 1, 2}}, {4, {0, 1, 2, 0, 2, 3}}, {5, {0, 1, 2, 0, 2, 3, 0, 3, 4}}};
  for (const Case& k : cases) {
    SurfaceGuest s;
    s.counts(5, 9);
    call_c<void, kAddPolygonSurface>(s.c, polygon(s, k.n));
    EXPECT_EQ(s.field(TB::kNumVertexes), 5 + k.n) << k.n;
    EXPECT_EQ(s.field(TB::kNumIndexes), 9 + static_cast<int32_t>(k.fan.size())) << k.n;
    std::vector<uint32_t> fan;
    for (uint32_t i : s.indexes(9, static_cast<int32_t>(k.fan.size()))) fan.push_back(i - 5);
    EXPECT_EQ(fan, k.fan) << k.n;
    for (int32_t i = 0; i < k.n; ++i) {
      const auto fi = static_cast<float>(i);
      EXPECT_EQ(s.position(5 + i), (std::vector<float>{fi, 2 * fi, 3 * fi})) << i;
      EXPECT_EQ(s.coords(5 + i)[0], fi / 8);
      EXPECT_EQ(s.coords(5 + i)[1], fi / 4);
      EXPECT_EQ(s.rgba(5 + i), 0x10203040u + static_cast<uint32_t>(i));  // alpha included
    }
    EXPECT_EQ(s.field(TB::kVertexColorsSet), 1);
    EXPECT_TRUE(s.calls.empty());
  }
}

TEST(PolygonSurfaces, ATriangleThatWouldFillTheBatchGoesIntoAFreshOne) {
  SurfaceGuest s;
  s.counts(998, 30);
  call_c<void, kAddPolygonSurface>(s.c, polygon(s, 3));
  EXPECT_EQ(s.names(), (std::vector<std::string>{"FlushBatch", "StartBatch"}));
  EXPECT_TRUE(s.restarted_same());
  EXPECT_EQ(s.indexes(0, 3), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(s.field(TB::kNumVertexes), 3);
  EXPECT_EQ(s.position(2), (std::vector<float>{2, 4, 6}));
}

// ---- Reduced meshes ----

class ReducedMeshes : public ::testing::Test {
 protected:
  SurfaceGuest s;
  uint32_t shader = s.g.alloc(ShaderRecord::kSize), mesh = s.g.alloc(68);
  float fraction = 1.0f;
  std::vector<uint32_t> detail_args;

  // Ten vertexes: vertex i at (i, 0, 0), normal (0, 0, i), colour 0xA0B0C000 + i; vertexes 5-9
  // fold onto 1, 2, 3, 4 and 7.
  ReducedMeshes() {
    std::memset(guest_span(s.c, shader, ShaderRecord::kSize), 0, ShaderRecord::kSize);
    s.set_field(TB::kShader, static_cast<int32_t>(shader));
    s.g.stub_at(kComputeDetailFraction.address, [this](CpuContext& cx) {
      detail_args = {arg(cx, 1), arg(cx, 2), arg(cx, 3), arg(cx, 4)};
      fpush(cx, fraction);
      ret(cx);
    });
    const uint32_t v = s.g.alloc(ReducedMeshVertex::kSize * 10);
    const int32_t targets[10] = {0, 0, 0, 0, 0, 1, 2, 3, 4, 7};
    const float lod[3] = {0.0f, 1.5f, 2.5f};
    for (int32_t i = 0; i < 10; ++i) {
      const uint32_t at = v + ReducedMeshVertex::kSize * static_cast<uint32_t>(i);
      std::memset(guest_span(s.c, at, ReducedMeshVertex::kSize), 0, ReducedMeshVertex::kSize);
      s.floats(at + ReducedMeshVertex::kPosition, {static_cast<float>(i), 0, 0, 0.5f, 0.25f});
      s.floats(at + ReducedMeshVertex::kNormal, {0, 0, static_cast<float>(i)});
      s.set(at + ReducedMeshVertex::kCollapseTarget, static_cast<uint32_t>(targets[i]));
      if (i < 3) s.g.f32(at + ReducedMeshVertex::kLodValue, lod[i]);
      s.set(at + ReducedMeshVertex::kColor, 0xA0B0C000u + static_cast<uint32_t>(i));
    }
    s.set(mesh + ReducedMesh::kKind, 4);
    s.set(mesh + ReducedMesh::kLightMasks, 0x3);
    s.set(mesh + ReducedMesh::kLightMasks + 4, 0x30);
    s.floats(mesh + ReducedMesh::kCentre, {1, 2, 3, 40});
    s.set(mesh + ReducedMesh::kVertexCount, 10);
    s.set(mesh + ReducedMesh::kVertexes, v);
    triangles({0, 1, 2, 3, 7, 9, 0, 5, 9, 1, 6, 2, 4, 8, 0});
  }
  void triangles(const std::vector<uint32_t>& list) {
    const uint32_t t = s.g.alloc(4 * static_cast<uint32_t>(list.size()));
    for (size_t k = 0; k < list.size(); ++k) s.set(t + 4 * static_cast<uint32_t>(k), list[k]);
    s.set(mesh + ReducedMesh::kIndexes, t);
    s.set(mesh + ReducedMesh::kIndexCount, static_cast<uint32_t>(list.size()));
  }
  void least(float v) { s.g.f32(r32(s.c, mesh + ReducedMesh::kVertexes) + ReducedMeshVertex::kLodValue, v); }
  void draw() { call_c<void, kAddReducedMeshSurface>(s.c, mesh); }
  std::vector<uint32_t> added(int32_t first) {
    std::vector<uint32_t> out;
    for (uint32_t i : s.indexes(first, s.field(TB::kNumIndexes) - first)) out.push_back(i);
    return out;
  }
};

TEST_F(ReducedMeshes, FullDetailCopiesEveryTriangleInOrder) {
  s.counts(6, 12);
  s.set_field(TB::kLightMask, 0x100);
  draw();
  EXPECT_EQ(detail_args, (std::vector<uint32_t>{mesh + ReducedMesh::kCentre, fbits(40.0f), fbits(1.5f), fbits(2.5f)}));
  EXPECT_EQ(added(12), (std::vector<uint32_t>{6, 7, 8, 9, 13, 15, 6, 11, 15, 7, 12, 8, 10, 14, 6}));
  EXPECT_EQ(s.field(TB::kNumVertexes), 16);
  EXPECT_EQ(s.position(15), (std::vector<float>{9, 0, 0}));
  EXPECT_EQ(s.coords(15)[0], 0.5f);
  EXPECT_EQ(s.rgba(15), 0xA0B0C009u);
  EXPECT_EQ(s.word(SurfaceGuest::at(TB::kVertexLightBits) + 4 * 15), 0x3u);
  EXPECT_EQ(s.field(TB::kLightMask), 0x103);
  EXPECT_EQ(s.field(TB::kVertexColorsSet), 1);
}

TEST_F(ReducedMeshes, FoldedVertexesFollowTheirChainsAndDegenerateTrianglesGo) {
  fraction = 0.5f;  // keeps 5: 9 folds onto 7, 7 onto 3
  s.set(kBackEndStateRecord + BackEndState::kSmpFrame, 1);
  draw();
  EXPECT_EQ(added(0), (std::vector<uint32_t>{0, 1, 2, 0, 1, 3}));
  EXPECT_EQ(s.field(TB::kNumVertexes), 5);
  EXPECT_EQ(s.word(SurfaceGuest::at(TB::kVertexLightBits) + 4 * 4), 0x30u);
}

TEST_F(ReducedMeshes, KeptCountHasALeastAndMayBeNothing) {
  struct Case {
    float fraction, least;
    int32_t kept;
  };
  // A least count beyond any integer converts as the guest's conversion does: to nothing.
  for (const Case& k : {Case{0.1f, 3.7f, 3}, Case{0.0f, 0.0f, 0}, Case{0.35f, 2.0f, 3}, Case{0.5f, 1e20f, 0}}) {
    s.counts(0, 0);
    s.set_field(TB::kLightMask, 0);
    fraction = k.fraction;
    least(k.least);
    draw();
    EXPECT_EQ(s.field(TB::kNumVertexes), k.kept) << k.fraction;
    if (k.kept == 0) {
      EXPECT_EQ(s.field(TB::kNumIndexes), 0);
    }
    EXPECT_EQ(s.field(TB::kLightMask), 0x3) << "the surface's lights are taken in even when nothing is drawn";
  }
}

TEST_F(ReducedMeshes, NormalsAndDynamicLightFollowTheShader) {
  struct Case {
    uint32_t field, value, scene_lights;
    bool normals;
    int32_t mask;
  };
  const uint32_t light_count = kBackEndStateRecord + BackEndState::kViewDefinition + SceneDefinition::kLightCount;
  const Case cases[] = {
      {ShaderRecord::kReadsNormals, 0, 0, false, 0x3},
      {ShaderRecord::kReadsNormals, 1, 0, true, 0x3},
      {ShaderRecord::kHasEntityLitStage, 1, 0, true, 0x3},
      {ShaderRecord::kReadsNormals, 0, 2, true, 0x3},
      {ShaderRecord::kSurfaceBitsA, 0x800000, 0, false, 0},
      {ShaderRecord::kSurfaceBitsA, 0x4, 0, false, 0},
  };
  for (const Case& k : cases) {
    std::memset(guest_span(s.c, shader, ShaderRecord::kSize), 0, ShaderRecord::kSize);
    s.set(shader + k.field, k.value);
    s.set(light_count, k.scene_lights);
    s.counts(0, 0);
    s.set_field(TB::kLightMask, 0);
    s.floats(SurfaceGuest::at(TB::kNormals) + 16 * 9, {7, 7, 7});
    draw();
    EXPECT_EQ(s.normal(9), k.normals ? (std::vector<float>{0, 0, 9}) : (std::vector<float>{7, 7, 7})) << k.field;
    EXPECT_EQ(s.field(TB::kLightMask), k.mask) << k.field;
    EXPECT_EQ(s.word(SurfaceGuest::at(TB::kVertexLightBits) + 4 * 9), 0x3u) << k.field;
  }
}

// Collapse data from the map is not trusted: a forward target folds onto 0, a vertex past the
// mesh drops its triangle.
TEST_F(ReducedMeshes, BadCollapseDataStaysInsideTheMesh) {
  fraction = 0.5f;
  const uint32_t v = r32(s.c, mesh + ReducedMesh::kVertexes);
  s.set(v + ReducedMeshVertex::kSize * 8 + ReducedMeshVertex::kCollapseTarget, 12);
  triangles({1, 8, 2, 0, 1, 10, 1, 2, 3});
  const std::string notes = s.g.trace_of([&] { draw(); });
  EXPECT_EQ(added(0), (std::vector<uint32_t>{1, 0, 2, 1, 2, 3}));
  EXPECT_NE(notes.find("folded onto vertex 0"), std::string::npos) << notes;
  EXPECT_NE(notes.find("dropped"), std::string::npos) << notes;
}

TEST_F(ReducedMeshes, TooManyKeptVertexesIsReported) {
  s.set(mesh + ReducedMesh::kVertexCount, 1200);
  const RendererError e = s.error_of([&] { draw(); });
  EXPECT_EQ(e.format, kBatchVertexLimitText);
  EXPECT_EQ(e.arg, 1200u);
}

}  // namespace
}  // namespace recomp::engine::testing
