// The node tree, the leaf-surface list, submodels and fog volumes, from lumps written here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/renderer/world/tests/surfaces_guest.h"

namespace recomp::engine::testing::world_surface_tests {
namespace {

struct Node {
  int32_t plane, front, back;
  int32_t mins = -128, maxs = 256;
};
struct Leaf {
  int32_t cluster, area, first, count;
};

struct Tree : SurfaceGuest, ::testing::Test {
  static constexpr uint32_t kPlanes = 8, kSurfaces = 5, kListLength = 4;
  uint32_t planes = cleared(Plane::kSize * kPlanes);
  uint32_t surfaces = cleared(SurfaceTableEntry::kSize * kSurfaces);
  uint32_t list = cleared(4 * kListLength);

  Tree() {
    set(kWorld + WorldRecord::kPlanes, planes);
    set(kWorld + WorldRecord::kPlaneCount, kPlanes);
    set(kWorld + WorldRecord::kSurfaces, surfaces);
    set(kWorld + WorldRecord::kSurfaceCount, kSurfaces);
    set(kWorld + WorldRecord::kLeafSurfaces, list);
    set(kWorld + WorldRecord::kLeafSurfaceCount, kListLength);
    set(kWorld + WorldRecord::kClusterCount, 3);
  }

  void load(const std::vector<Node>& nodes, const std::vector<Leaf>& leaves) {
    Bytes n, l;
    for (const Node& k : nodes) {
      const size_t at = n.size();
      put32(n, at, static_cast<uint32_t>(k.plane));
      put32(n, at + 4, static_cast<uint32_t>(k.front));
      put32(n, at + 8, static_cast<uint32_t>(k.back));
      for (size_t j = 0; j < 3; ++j) {
        put32(n, at + 12 + 4 * j, static_cast<uint32_t>(k.mins));
        put32(n, at + 24 + 4 * j, static_cast<uint32_t>(k.maxs));
      }
    }
    for (const Leaf& k : leaves) {
      const size_t at = l.size();
      l.resize(at + MapLeafRecord::kSize, 0);
      put32(l, at, static_cast<uint32_t>(k.cluster));
      put32(l, at + 4, static_cast<uint32_t>(k.area));
      put32(l, at + 32, static_cast<uint32_t>(k.first));
      put32(l, at + 36, static_cast<uint32_t>(k.count));
    }
    g.call_c<void>(kLoadNodesAndLeaves.address, lump(n), lump(l));
  }
  uint32_t node(uint32_t k) { return word(kWorld + WorldRecord::kNodes) + WorldNode::kSize * k; }
};

TEST_F(Tree, NodesLeavesChildrenParentsAndClusters) {
  load({{1, 1, -1}, {0, -2, -3}}, {{7, 4, 1, 2}, {5, 1, 0, 0}, {-1, 2, 3, 1}});
  EXPECT_EQ(i(kWorld + WorldRecord::kNodeCount), 5);
  EXPECT_EQ(i(kWorld + WorldRecord::kInnerNodeCount), 2);
  EXPECT_EQ(i(kWorld + WorldRecord::kClusterCount), 8);  // raised by cluster 7 only
  EXPECT_EQ(word(node(0) + WorldNode::kPlane), planes + Plane::kSize);
  EXPECT_EQ(word(node(0) + WorldNode::kChildren), node(1));
  EXPECT_EQ(word(node(0) + WorldNode::kChildren + 4), node(2));  // -1: the first leaf
  EXPECT_EQ(word(node(1) + WorldNode::kChildren), node(3));
  EXPECT_EQ(word(node(1) + WorldNode::kChildren + 4), node(4));
  const std::vector<uint32_t> parents = {0, node(0), node(0), node(1), node(1)};
  for (uint32_t k = 0; k < 5; ++k) {
    EXPECT_EQ(word(node(k) + WorldNode::kParent), parents[k]) << k;
    EXPECT_EQ(i(node(k) + WorldNode::kContents), k < 2 ? -1 : 0) << k;
    EXPECT_EQ(f(node(k) + WorldNode::kMins + 8), k < 2 ? -128.0f : 0.0f);
    EXPECT_EQ(f(node(k) + WorldNode::kMaxs), k < 2 ? 256.0f : 0.0f);
  }
  EXPECT_EQ(i(node(1) + WorldNode::kCluster), 0);
  EXPECT_EQ(i(node(2) + WorldNode::kCluster), 7);
  EXPECT_EQ(i(node(2) + WorldNode::kArea), 4);
  EXPECT_EQ(word(node(2) + WorldNode::kLeafSurfaces), list + 4);
  EXPECT_EQ(i(node(2) + WorldNode::kLeafSurfaceCount), 2);
  EXPECT_EQ(word(node(4) + WorldNode::kLeafSurfaces), list + 12);
}

TEST_F(Tree, ARootThatIsALeaf) {
  load({}, {{0, 0, 0, 4}});
  EXPECT_EQ(i(kWorld + WorldRecord::kNodeCount), 1);
  EXPECT_EQ(word(node(0) + WorldNode::kParent), 0u);
  EXPECT_EQ(i(node(0) + WorldNode::kContents), 0);
}

TEST_F(Tree, DamagedTreesAreRefused) {
  struct Case {
    const char* name;
    std::vector<Node> nodes;
    std::vector<Leaf> leaves;
  };
  const Case cases[] = {
      {"plane past the planes", {{8, -1, -1}}, {{0, 0, 0, 0}}},
      {"child past the nodes", {{0, 1, -1}}, {{0, 0, 0, 0}}},
      {"child past the leaves", {{0, -1, -2}}, {{0, 0, 0, 0}}},
      {"leaf run past the list", {{0, -1, -1}}, {{0, 0, 3, 2}}},
      {"negative leaf run", {{0, -1, -1}}, {{0, 0, -1, 1}}},
      {"no nodes and no leaves", {}, {}},
      {"two nodes in a cycle", {{0, 1, -1}, {0, 0, -1}}, {{0, 0, 0, 0}}},
  };
  for (const Case& k : cases) {
    const Refusal r = refusal_of([&] { load(k.nodes, k.leaves); });
    EXPECT_EQ(r.error.format, kLumpSizeText) << k.name;
    EXPECT_EQ(r.error.arg, kWorld) << k.name;
    EXPECT_NE(r.trace.find("level refused"), std::string::npos) << k.name;
  }
  Bytes odd(37);
  EXPECT_EQ(error_of([&] { g.call_c<void>(kLoadNodesAndLeaves.address, lump(odd), lump({})); }).format, kLumpSizeText);
}

TEST_F(Tree, LeafSurfaceList) {
  Bytes entries;
  for (uint32_t k : {0u, 4u, 2u}) put32(entries, entries.size(), k);
  g.call_c<void>(kLoadLeafSurfaceList.address, lump(entries));
  const uint32_t out = word(kWorld + WorldRecord::kLeafSurfaces);
  EXPECT_EQ(i(kWorld + WorldRecord::kLeafSurfaceCount), 3);
  EXPECT_EQ(level_sizes, std::vector<int32_t>{12});
  EXPECT_EQ(word(out + 4), surfaces + 4 * SurfaceTableEntry::kSize);
  EXPECT_EQ(word(out + 8), surfaces + 2 * SurfaceTableEntry::kSize);

  EXPECT_EQ(error_of([&] { g.call_c<void>(kLoadLeafSurfaceList.address, lump(Bytes(6))); }).format, kLumpSizeText);
  put32(entries, 12, kSurfaces);
  const Refusal r = refusal_of([&] { g.call_c<void>(kLoadLeafSurfaceList.address, lump(entries)); });
  EXPECT_EQ(r.error.format, kLumpSizeText);
  EXPECT_NE(r.trace.find("LoadLeafSurfaceList"), std::string::npos);
}

// Submodels take render models from the real table.
struct Submodels : Tree {
  Bytes records(const std::vector<std::pair<int32_t, int32_t>>& runs) {
    Bytes b;
    for (size_t k = 0; k < runs.size(); ++k) {
      const size_t at = b.size();
      b.resize(at + MapSubmodelRecord::kSize, 0);
      putf(b, at, -static_cast<float>(k));
      putf(b, at + 20, 8.0f);
      put32(b, at + 24, static_cast<uint32_t>(runs[k].first));
      put32(b, at + 28, static_cast<uint32_t>(runs[k].second));
    }
    return b;
  }
  uint32_t model_of(uint32_t submodel) {
    for (uint32_t k = 0; k < RenderModel::kTableSize; ++k) {
      const uint32_t m = kRenderModels + RenderModel::kSize * k;
      if (word(m + RenderModel::kBrushModel) == submodel) return m;
    }
    return 0;
  }
};

TEST_F(Submodels, EachGetsItsRunAndANamedRenderModel) {
  g.text(kSubmodelNameFormat, "*%i");
  g.call_c<void>(kLoadSubmodels.address, lump(records({{0, 5}, {1, 3}})));
  const uint32_t array = word(kWorld + WorldRecord::kSubmodels);
  EXPECT_EQ(level_sizes, std::vector<int32_t>{64});
  for (uint32_t k = 0; k < 2; ++k) {
    const uint32_t sub = array + Submodel::kSize * k;
    const uint32_t model = model_of(sub);
    ASSERT_NE(model, 0u);
    EXPECT_EQ(g.text_at(model), "*" + std::to_string(k));
    EXPECT_EQ(i(model + RenderModel::kType), 1);
    EXPECT_EQ(f(sub + Submodel::kMins), -static_cast<float>(k));
    EXPECT_EQ(f(sub + Submodel::kMaxs + 8), 8.0f);
  }
  EXPECT_EQ(word(array + Submodel::kSize + Submodel::kFirstSurface), surfaces + SurfaceTableEntry::kSize);
  EXPECT_EQ(i(array + Submodel::kSize + Submodel::kSurfaceCount), 3);

  for (auto run : {std::pair{3, 3}, std::pair{-1, 1}}) {
    const Refusal r = refusal_of([&] { g.call_c<void>(kLoadSubmodels.address, lump(records({run}))); });
    EXPECT_EQ(r.error.format, kLumpSizeText);
    EXPECT_NE(r.trace.find("LoadSubmodels"), std::string::npos);
  }
  EXPECT_EQ(error_of([&] { g.call_c<void>(kLoadSubmodels.address, lump(Bytes(41))); }).format, kLumpSizeText);
}

TEST_F(Submodels, AFullModelTableStopsTheLoad) {
  for (uint32_t k = 0; k < RenderModel::kTableSize; ++k) w8(c, kRenderModels + RenderModel::kSize * k, 'm');
  set(kRenderModelCount, RenderModel::kTableSize);
  const Refusal r = refusal_of([&] { g.call_c<void>(kLoadSubmodels.address, lump(records({{0, 1}}))); });
  EXPECT_EQ(r.error.format, g.supplied(Supplied::WorldNoRenderModel));
  EXPECT_EQ(r.error.arg, kWorld);
  EXPECT_NE(r.trace.find("no render model"), std::string::npos);
}

// Fog volumes over eight planes of distances 1 to 8 and eight brush sides naming them in order.
struct Fogs : Tree {
  Bytes brushes, sides;
  Fogs() {
    for (uint32_t k = 0; k < kPlanes; ++k) {
      g.f32(planes + Plane::kSize * k + Plane::kNormal + 4 * (k % 3), 1.0f);
      g.f32(planes + Plane::kSize * k + Plane::kDist, static_cast<float>(k + 1));
      put32(sides, kMapBrushSideSize * k, k);
      put32(sides, kMapBrushSideSize * k + 4, 0);
    }
    put32(brushes, 0, 0);
    put32(brushes, 12, 2);  // brush 1: sides 2-7, the last six
    brushes.resize(24, 0);
    g.f32(shader + ShaderRecord::kScriptVector204, 0.5f);
    g.f32(shader + ShaderRecord::kScriptVector204 + 4, 0.25f);
    g.f32(shader + ShaderRecord::kScriptVector204 + 8, 1.0f);
    g.f32(shader + ShaderRecord::kScriptFloat216, 0.5f);  // below the least distance
    set(shader + ShaderRecord::kScriptFloat216 + 4, 0x1234);
    g.f32(kOverbrightScale, 2.0f);
    g.f32(kRampScale, 0.5f);
    g.words(kZeroVector, {0, 0, 0});
  }
  static Bytes fog(int32_t brush, int32_t visible) {
    Bytes b(MapFogRecord::kSize, 0);
    const std::string name = "fog";
    std::copy(name.begin(), name.end(), b.begin());
    put32(b, MapFogRecord::kBrush, static_cast<uint32_t>(brush));
    put32(b, MapFogRecord::kVisibleSide, static_cast<uint32_t>(visible));
    return b;
  }
  void load(const Bytes& fogs) { g.call_c<void>(kLoadFogVolumes.address, lump(fogs), lump(brushes), lump(sides)); }
  uint32_t volume(uint32_t k) { return word(kWorld + WorldRecord::kFogs) + FogVolume::kSize * k; }
};

TEST_F(Fogs, VolumesFromBrushSidesAndShaders) {
  Bytes fogs = fog(1, 1);
  const Bytes second = fog(0, -1);
  fogs.insert(fogs.end(), second.begin(), second.end());
  load(fogs);
  EXPECT_EQ(i(kWorld + WorldRecord::kFogCount), 3);
  EXPECT_EQ(level_sizes, std::vector<int32_t>{276});
  for (uint32_t k = 0; k < FogVolume::kSize; k += 4) EXPECT_EQ(word(volume(0) + k), 0u);
  const uint32_t v = volume(1);
  EXPECT_EQ(i(v + FogVolume::kBrushNumber), 1);
  const float expected[6] = {-3, -5, -7, 4, 6, 8};
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(f(v + FogVolume::kMins + 4 * k), expected[k]);
    EXPECT_EQ(f(v + FogVolume::kMaxs + 4 * k), expected[3 + k]);
  }
  EXPECT_EQ(of("LookUpShader")[0].args, (std::vector<uint32_t>{of("LookUpShader")[0].args[0], 0xffffffffu, 1, 1, 1}));
  EXPECT_EQ(g.text_at(of("LookUpShader")[0].args[0]), "fog");
  EXPECT_EQ(word(v + FogVolume::kShaderFogParameters + 16), 0x1234u);
  // Colour (0.5, 0.25, 1.0) x 2 as bytes of 255, truncated, the low byte kept; alpha from 1.0.
  EXPECT_EQ(word(v + FogVolume::kColor), 0xfffe7fffu);
  EXPECT_EQ(f(v + FogVolume::kDepthScale), 2.0f);  // distance raised to 1.0
  // Visible side 1 of the brush: side 3, plane 3 (normal along x, distance 4).
  EXPECT_EQ(i(v + FogVolume::kHasVisiblePlane), 1);
  EXPECT_EQ(f(v + FogVolume::kVisiblePlaneNormal), -1.0f);
  EXPECT_EQ(f(v + FogVolume::kVisiblePlaneDistance), -4.0f);
  EXPECT_EQ(i(volume(2) + FogVolume::kHasVisiblePlane), 0);
  EXPECT_EQ(f(volume(2) + FogVolume::kVisiblePlaneNormal), 0.0f);
  EXPECT_EQ(f(volume(2) + FogVolume::kMaxs), 2.0f);
}

TEST_F(Fogs, EmptyLumpAndDamagedRecords) {
  brushes.push_back(0);  // not whole records: unread without fogs
  load({});
  EXPECT_EQ(i(kWorld + WorldRecord::kFogCount), 1);
  EXPECT_EQ(error_of([&] { load(fog(0, -1)); }).format, kLumpSizeText);
  brushes.pop_back();
  EXPECT_EQ(error_of([&] { load(Bytes(73)); }).format, kLumpSizeText);

  struct Case {
    int32_t brush, visible;
    uint32_t text;
    bool mended;
  };
  const Case cases[] = {{2, -1, kFogBrushText, false},  {-1, -1, kFogBrushText, false},
                        {0, 8, kFogSidesText, true},     {1, 6, kFogSidesText, true}};
  for (const Case& k : cases) {
    const Refusal r = refusal_of([&] { load(fog(k.brush, k.visible)); });
    EXPECT_EQ(r.error.format, k.text) << k.brush << " " << k.visible;
    EXPECT_EQ(r.trace.find("LoadFogVolumes") != std::string::npos, k.mended) << k.brush << " " << k.visible;
  }
  put32(brushes, 12, 3);  // sides 3-8: one past the lump
  EXPECT_EQ(error_of([&] { load(fog(1, -1)); }).format, kFogSidesText);
  put32(sides, kMapBrushSideSize * 4, kPlanes);  // brush 0's side 4 names a plane past the array
  const Refusal r = refusal_of([&] { load(fog(0, -1)); });
  EXPECT_EQ(r.error.format, kFogSidesText);
  EXPECT_NE(r.trace.find("plane outside"), std::string::npos);
}

}  // namespace
}  // namespace recomp::engine::testing::world_surface_tests
