// The box room loaded by every loader at once: the world record's arrays checked record by record
// against what the map writer was given.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/renderer/display/display.h"
#include "engine/renderer/world/tests/load_guest.h"

namespace recomp::engine::testing {
namespace {

float lf(const MapBytes& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return std::bit_cast<float>(v);
}
int32_t li(const MapBytes& b, size_t at) {
  int32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

struct WholeBoxRoom : ::testing::Test {
  LoadGuest t{kWholeLoad};
  MapWriter m = box_room();
  WholeBoxRoom() {
    const int32_t file_blocks = t.g.file_blocks();
    t.load_map(m);
    EXPECT_EQ(t.g.file_blocks(), file_blocks) << "every lump buffer freed";
  }
  uint32_t entry(int32_t k) { return t.world(WorldRecord::kSurfaces) + SurfaceTableEntry::kSize * static_cast<uint32_t>(k); }
  uint32_t data(int32_t k) { return t.word(entry(k) + SurfaceTableEntry::kData); }
  uint32_t plane(int32_t k) { return t.world(WorldRecord::kPlanes) + Plane::kSize * static_cast<uint32_t>(k); }
};

TEST_F(WholeBoxRoom, SurfacesMatchTheirRecords) {
  EXPECT_EQ(t.word(kWorldPointer), WorldRecord::kAddress);
  ASSERT_EQ(t.world(WorldRecord::kSurfaceCount), uint32_t(BoxRoom::kSurfaces));
  const std::array<uint32_t, 10> kinds = {2, 2, 2, 2, 2, 2, 3, 4, 8, 2};
  const MapBytes& surfaces = m.lumps[3];
  const MapBytes& vertexes = m.lumps[4];
  for (int32_t k = 0; k < BoxRoom::kSurfaces; ++k) {
    SCOPED_TRACE(k);
    const size_t rec = MapSurfaceRecord::kSize * static_cast<size_t>(k);
    EXPECT_EQ(t.word(entry(k) + SurfaceTableEntry::kShader), t.shader);
    EXPECT_EQ(static_cast<int32_t>(t.word(entry(k) + SurfaceTableEntry::kFogIndex)), li(surfaces, rec + 4) + 1);
    ASSERT_EQ(t.word(data(k)), kinds[static_cast<size_t>(k)]);
    if (kinds[static_cast<size_t>(k)] != surface_kind::kFace) continue;
    // Faces: every point as written, the indexes, the plane through the first point.
    const uint32_t face = data(k);
    const int32_t first = li(surfaces, rec + MapSurfaceRecord::kFirstVertex);
    ASSERT_EQ(t.word(face + FaceSurface::kPointCount), 4u);
    ASSERT_EQ(t.word(face + FaceSurface::kIndexCount), 6u);
    for (uint32_t p = 0; p < 4; ++p) {
      const size_t v = DrawVertex::kSize * (static_cast<size_t>(first) + p);
      const uint32_t point = face + FaceSurface::kPoints + FacePoint::kSize * p;
      for (uint32_t j = 0; j < 7; ++j) EXPECT_EQ(t.f(point + 4 * j), lf(vertexes, v + 4 * j)) << p << " " << j;
      EXPECT_EQ(t.bytes(point + FacePoint::kColor, 4), MapBytes(vertexes.begin() + static_cast<long>(v) + 40,
                                                                 vertexes.begin() + static_cast<long>(v) + 44));
    }
    const uint32_t indexes = face + t.word(face + FaceSurface::kIndexOffset);
    for (uint32_t i = 0; i < 6; ++i)
      EXPECT_EQ(t.word(indexes + 4 * i), (std::array<uint32_t, 6>{0, 1, 2, 0, 2, 3}[i]));
    for (uint32_t j = 0; j < 3; ++j)
      EXPECT_EQ(t.f(face + FaceSurface::kPlane + 4 * j), lf(surfaces, rec + MapSurfaceRecord::kVectorC + 4 * j));
    const float dist = k < 6 ? t.f(plane(k) + Plane::kDist) : -200.0f;  // the walls lie on their map planes
    EXPECT_EQ(t.f(face + FaceSurface::kPlane + Plane::kDist), dist);
  }

  // The patch through the grid builder with its control points; its group box from the map.
  ASSERT_EQ(t.grids, (std::vector<std::pair<int32_t, int32_t>>{{3, 3}}));
  const uint32_t grid = data(6);
  EXPECT_EQ(t.f(grid + GridSurface::kPoints + DrawVertex::kSize * 4 + 8), -32.0f);
  EXPECT_EQ(t.f(grid + GridSurface::kLodGroupCentre + 8), -48.0f);
  // The soup's vertex and the flare's colour and normal.
  EXPECT_EQ(t.word(data(7) + TriangleSurface::kIndexCount), 3u);
  EXPECT_EQ(t.f(t.word(data(7) + TriangleSurface::kVertexes) + DrawVertex::kSize + 0), -98.0f);
  EXPECT_EQ(t.f(data(8) + FlareSurface::kOrigin), 100.0f);
  EXPECT_EQ(t.f(data(8) + FlareSurface::kColor + 4), 0.5f);
  EXPECT_EQ(t.f(data(8) + FlareSurface::kNormal + 8), -1.0f);

  // Shader lookups: faces and the patch with their lightmap, the soup and flare vertex lit (-3),
  // then the fog's shader with none.
  std::vector<std::pair<std::string, int32_t>> expected;
  for (int32_t k = 0; k < 6; ++k) expected.emplace_back("walls", 0);
  expected.insert(expected.end(), {{"walls", 0}, {"walls", -3}, {"walls", -3}, {"walls", 1}, {"fogvolume", -1}});
  EXPECT_EQ(t.shader_names, expected);
}

TEST_F(WholeBoxRoom, TreeLeafListsFogsAndSubmodels) {
  // Leaf surfaces: the table entries the lump names.
  ASSERT_EQ(t.world(WorldRecord::kLeafSurfaceCount), uint32_t(BoxRoom::kLeafSurfaces));
  const uint32_t list = t.world(WorldRecord::kLeafSurfaces);
  for (uint32_t k = 0; k < BoxRoom::kLeafSurfaces; ++k)
    EXPECT_EQ(t.word(list + 4 * k), entry(li(m.lumps[7], 4 * k))) << k;

  // One node on the split plane: front leaf 1, back leaf 0; leaves with their clusters and runs.
  ASSERT_EQ(t.world(WorldRecord::kNodeCount), 3u);
  ASSERT_EQ(t.world(WorldRecord::kInnerNodeCount), 1u);
  const uint32_t root = t.node(0), leaf0 = t.node(1), leaf1 = t.node(2);
  EXPECT_EQ(static_cast<int32_t>(t.word(root + WorldNode::kContents)), -1);
  EXPECT_EQ(t.word(root + WorldNode::kPlane), plane(6));
  EXPECT_EQ(t.word(root + WorldNode::kChildren), leaf1);
  EXPECT_EQ(t.word(root + WorldNode::kChildren + 4), leaf0);
  EXPECT_EQ(t.word(root + WorldNode::kParent), 0u);
  for (uint32_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const uint32_t leaf = t.node(1 + static_cast<int32_t>(k));
    const size_t rec = 48 * k;
    EXPECT_EQ(t.word(leaf + WorldNode::kParent), root);
    EXPECT_EQ(static_cast<int32_t>(t.word(leaf + WorldNode::kCluster)), li(m.lumps[8], rec));
    EXPECT_EQ(t.word(leaf + WorldNode::kLeafSurfaces), list + 4 * static_cast<uint32_t>(li(m.lumps[8], rec + 32)));
    EXPECT_EQ(static_cast<int32_t>(t.word(leaf + WorldNode::kLeafSurfaceCount)), li(m.lumps[8], rec + 36));
    for (uint32_t j = 0; j < 3; ++j) {
      EXPECT_EQ(t.f(leaf + WorldNode::kMins + 4 * j), static_cast<float>(li(m.lumps[8], rec + 8 + 4 * j)));
      EXPECT_EQ(t.f(leaf + WorldNode::kMaxs + 4 * j), static_cast<float>(li(m.lumps[8], rec + 20 + 4 * j)));
    }
    // The map lights tied to this tree's leaves.
    EXPECT_EQ(t.word(kMapLights + MapLight::kSize * k + MapLight::kLeaf), leaf);
  }
  EXPECT_EQ(t.world(WorldRecord::kClusterCount), 2u);

  // The fog: record 0 is none; the brush's box from planes 7-12, its top the visible plane.
  ASSERT_EQ(t.world(WorldRecord::kFogCount), 2u);
  const uint32_t fog = t.world(WorldRecord::kFogs) + FogVolume::kSize;
  const std::array<float, 6> box = {-64, -64, -32, 64, 64, 96};
  for (uint32_t j = 0; j < 3; ++j) {
    EXPECT_EQ(t.f(fog + FogVolume::kMins + 4 * j), box[j]);
    EXPECT_EQ(t.f(fog + FogVolume::kMaxs + 4 * j), box[3 + j]);
  }
  EXPECT_EQ(t.word(fog + FogVolume::kHasVisiblePlane), 1u);
  EXPECT_EQ(t.f(fog + FogVolume::kVisiblePlaneNormal + 8), -1.0f);
  EXPECT_EQ(t.f(fog + FogVolume::kVisiblePlaneDistance), -96.0f);

  // Submodels: bounds and surface runs as written, each with its render model.
  const uint32_t subs = t.world(WorldRecord::kSubmodels);
  for (uint32_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const uint32_t sub = subs + Submodel::kSize * k;
    for (uint32_t j = 0; j < 6; ++j) EXPECT_EQ(t.f(sub + 4 * j), lf(m.lumps[13], 40 * k + 4 * j));
    EXPECT_EQ(t.word(sub + Submodel::kFirstSurface), entry(li(m.lumps[13], 40 * k + 24)));
    EXPECT_EQ(static_cast<int32_t>(t.word(sub + Submodel::kSurfaceCount)), li(m.lumps[13], 40 * k + 28));
    const uint32_t model = kRenderModels + RenderModel::kSize * k;
    EXPECT_EQ(t.g.text_at(model), "*" + std::to_string(k));
    EXPECT_EQ(t.word(model + RenderModel::kBrushModel), sub);
  }
}

}  // namespace
}  // namespace recomp::engine::testing
