// Map surfaces: the shader and lightmap index a surface gets, the face and triangle-soup records,
// and the surface lump with its patches, flares and damaged records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/renderer/world/tests/surfaces_guest.h"

namespace recomp::engine::testing::world_surface_tests {
namespace {

constexpr uint32_t kSkippedFlag = 0x80;

struct Surfaces : SurfaceGuest, ::testing::Test {
  uint32_t entry = cleared(SurfaceTableEntry::kSize);

  // Builds one surface with its own vertex and index lumps.
  void build(uint32_t routine, const MapSurface& s, const std::vector<MapVertex>& vertexes,
             const std::vector<int32_t>& indexes) {
    Bytes rec, verts, idx;
    s.write(rec);
    for (const MapVertex& v : vertexes) v.write(verts);
    for (size_t k = 0; k < indexes.size(); ++k) put32(idx, 4 * k, static_cast<uint32_t>(indexes[k]));
    g.call_c<void>(routine, data_of(lump(rec)), data_of(lump(verts)), entry, data_of(lump(idx)));
  }
  uint32_t data() { return word(entry + SurfaceTableEntry::kData); }
};

TEST_F(Surfaces, LightmapIndexRuleAndShaderNumberRange) {
  struct Case {
    int32_t vertex_light, hardware, fullbright, lightmaps, given, looked_up;
  };
  const Case cases[] = {
      {0, 0, 0, 2, 5, 5},   {1, 0, 0, 2, 5, -3},  {0, 4, 0, 2, 5, -3},
      {0, 0, 1, 2, 5, -2},  {1, 4, 0, 0, 5, -2},  {0, 0, 0, 0, -3, -2},
  };
  for (const Case& k : cases) {
    calls.clear();
    variable(kVertexLightVariable, k.vertex_light);
    variable(kFullbrightVariable, k.fullbright);
    set(kHardwareType, static_cast<uint32_t>(k.hardware));
    set(kLightmapCount, static_cast<uint32_t>(k.lightmaps));
    EXPECT_EQ(g.call_c<uint32_t>(kShaderForSurface.address, 3u, k.given), shader);
    ASSERT_EQ(of("LookUpShader").size(), 1u);
    EXPECT_EQ(of("LookUpShader")[0].args,
              (std::vector<uint32_t>{shader_entries + 3 * ShaderEntry::kSize, static_cast<uint32_t>(k.looked_up), 1, 1, 1}))
        << k.vertex_light << k.hardware << k.fullbright << k.lightmaps;
  }
  for (int32_t n : {kShaderEntryCount, -1}) {
    const RendererError e = error_of([&] { g.call_c<uint32_t>(kShaderForSurface.address, n, 0); });
    EXPECT_EQ(e.code, 1);
    EXPECT_EQ(e.format, kShaderNumberText);
    EXPECT_EQ(static_cast<int32_t>(e.arg), n);
  }
  set(shader + ShaderRecord::kIsDefault, 1);
  EXPECT_EQ(g.call_c<uint32_t>(kShaderForSurface.address, 0u, 0), default_shader);
}

TEST_F(Surfaces, FaceRecordPointsIndexesPlaneAndColours) {
  variable(kMapOverbrightVariable, 1);
  MapSurface s;
  s.fog = 2;
  s.lightmap = 1;
  s.vertex_count = 4;
  s.index_count = 6;
  s.first_index = 1;
  s.c[0] = 0, s.c[1] = -1, s.c[2] = 0;
  std::vector<MapVertex> v(4);
  for (int k = 0; k < 4; ++k) v[static_cast<size_t>(k)] = {static_cast<float>(k), 3.0f, 1.0f, 200, 100, 50, 7};
  v[1] = {1, 3, 1, 100, 50, 25, 9};
  build(kBuildFaceSurface.address, s, v, {99, 0, 1, 2, 0, 2, 3});

  const uint32_t face = data();
  EXPECT_EQ(level_sizes, std::vector<int32_t>{196});
  EXPECT_EQ(i(face + FaceSurface::kKind), 2);
  EXPECT_EQ(i(face + FaceSurface::kPointCount), 4);
  EXPECT_EQ(i(face + FaceSurface::kIndexCount), 6);
  EXPECT_EQ(i(face + FaceSurface::kIndexOffset), 172);
  EXPECT_EQ(i(entry + SurfaceTableEntry::kFogIndex), 3);
  EXPECT_EQ(word(entry + SurfaceTableEntry::kShader), shader);
  EXPECT_EQ(lookups(), std::vector<int32_t>{1});
  for (int k = 0; k < 6; ++k) EXPECT_EQ(i(face + 172 + 4 * static_cast<uint32_t>(k)), (std::vector<int>{0, 1, 2, 0, 2, 3}[static_cast<size_t>(k)]));
  const uint32_t p2 = face + FaceSurface::kPoints + 2 * FacePoint::kSize;
  EXPECT_EQ(f(p2 + FacePoint::kPosition), 2.0f);
  EXPECT_EQ(f(p2 + FacePoint::kTexCoords), 2.5f);
  EXPECT_EQ(f(p2 + FacePoint::kLightmapCoords), 1.125f);
  // Shift 1: (400, 200, 100) scaled by 255/400; (200, 100, 50) stays below the clamp.
  const uint32_t c0 = face + FaceSurface::kPoints + FacePoint::kColor;
  EXPECT_EQ(word(c0), 0x073f7fffu);
  EXPECT_EQ(word(c0 + FacePoint::kSize), 0x093264c8u);
  // Plane (0, -1, 0) through y = 3.
  EXPECT_EQ(f(face + FaceSurface::kPlane + Plane::kDist), -3.0f);
  EXPECT_EQ(r8(c, face + FaceSurface::kPlane + Plane::kSignBits), 2);
  EXPECT_EQ(r8(c, face + FaceSurface::kPlane + Plane::kType), 3);
}

TEST_F(Surfaces, FaceCutAtSixtyFourPointsDrawsNothingWhenAnIndexIsCut) {
  MapSurface s;
  s.vertex_count = 65;
  s.index_count = 3;
  std::vector<MapVertex> v(65);
  std::string trace = g.trace_of([&] { build(kBuildFaceSurface.address, s, v, {0, 1, 63}); });
  uint32_t face = data();
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_EQ(prints[0].level, 3);
  EXPECT_EQ(prints[0].format, kTooManyFacePointsText);
  EXPECT_EQ(prints[0].args[0], 65u);
  EXPECT_EQ(i(face + FaceSurface::kPointCount), 64);
  EXPECT_EQ(i(face + FaceSurface::kIndexOffset), 2092);
  EXPECT_EQ(i(face + FaceSurface::kIndexCount), 3);
  EXPECT_EQ(word(entry + SurfaceTableEntry::kShader), default_shader);
  EXPECT_EQ(trace, "");

  trace = g.trace_of([&] { build(kBuildFaceSurface.address, s, v, {0, 64, 1}); });
  face = data();
  EXPECT_EQ(i(face + FaceSurface::kIndexCount), 0);
  EXPECT_NE(trace.find("face index outside"), std::string::npos) << trace;

  // No point to put the plane through: distance 0.
  s.vertex_count = 0;
  s.index_count = 0;
  s.c[2] = 1;
  trace = g.trace_of([&] { build(kBuildFaceSurface.address, s, {}, {}); });
  EXPECT_EQ(f(data() + FaceSurface::kPlane + Plane::kDist), 0.0f);
  EXPECT_NE(trace.find("without points"), std::string::npos) << trace;
}

TEST_F(Surfaces, FaceOfANoGeometryShaderIsSkippedWithoutFog) {
  set(shader + ShaderRecord::kSurfaceBitsA, kSkippedFlag);
  MapSurface s;
  s.fog = 4;
  s.vertex_count = 3;
  build(kBuildFaceSurface.address, s, std::vector<MapVertex>(3), {});
  EXPECT_EQ(data(), kSkippedFaceWord);
  EXPECT_EQ(i(entry + SurfaceTableEntry::kFogIndex), 0);
  EXPECT_TRUE(level_sizes.empty());
}

TEST_F(Surfaces, DefaultShaderOnlyKeepsShadersThatAskToStay) {
  variable(kDefaultShaderOnlyVariable, 1);
  MapSurface s;
  build(kBuildFaceSurface.address, s, {}, {});
  EXPECT_EQ(word(entry + SurfaceTableEntry::kShader), default_shader);
  set(shader + ShaderRecord::kDrawsSky, 1);
  build(kBuildFaceSurface.address, s, {}, {});
  EXPECT_EQ(word(entry + SurfaceTableEntry::kShader), shader);
}

TEST_F(Surfaces, TriangleSoupBoundsCentreRadiusAndIndexes) {
  MapSurface s;
  s.kind = 3;
  s.fog = 0;
  s.lightmap = 1;
  s.vertex_count = 3;
  s.index_count = 3;
  build(kBuildTriangleSurface.address, s, {{0, 0, 0}, {2, 2, 2}, {1, 0, 2}}, {0, 1, 2});
  const uint32_t soup = data();
  EXPECT_EQ(level_sizes, std::vector<int32_t>{212});
  EXPECT_EQ(word(soup + TriangleSurface::kVertexes), soup + 68);
  EXPECT_EQ(word(soup + TriangleSurface::kIndexes), soup + 200);
  EXPECT_EQ(i(soup + TriangleSurface::kKind), 4);
  EXPECT_EQ(i(entry + SurfaceTableEntry::kFogIndex), 1);
  EXPECT_EQ(lookups(), std::vector<int32_t>{-3});
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(f(soup + TriangleSurface::kMins + 4 * k), 0.0f);
    EXPECT_EQ(f(soup + TriangleSurface::kMaxs + 4 * k), 2.0f);
    EXPECT_EQ(f(soup + TriangleSurface::kCentre + 4 * k), 1.0f);
  }
  EXPECT_NEAR(f(soup + TriangleSurface::kRadius), 3.4641f, 1e-4);
  EXPECT_EQ(f(soup + 68 + DrawVertex::kSize + DrawVertex::kNormal + 8), 1.0f);
  EXPECT_EQ(i(soup + 200 + 8), 2);

  // Without lightmaps the soup takes the fixed image; an index equal to the count is refused.
  set(kLightmapCount, 0);
  calls.clear();
  const RendererError e =
      error_of([&] { build(kBuildTriangleSurface.address, s, {{0, 0, 0}, {2, 2, 2}, {1, 0, 2}}, {0, 1, 3}); });
  EXPECT_EQ(e.format, kTriangleIndexText);
  EXPECT_EQ(lookups(), std::vector<int32_t>{-2});
}

// The surface lump.
struct SurfaceLump : Surfaces {
  Bytes records, vertexes, indexes;
  void add(const MapSurface& s) { s.write(records); }
  void vertex(const MapVertex& v) { v.write(vertexes); }
  void load() {
    g.call_c<void>(kLoadWorldSurfaces.address, lump(records), lump(vertexes), lump(indexes));
  }
  uint32_t entry_at(uint32_t k) { return word(kWorld + WorldRecord::kSurfaces) + SurfaceTableEntry::kSize * k; }
};

TEST_F(SurfaceLump, EveryKindThroughItsBlockAndTheCountsPrinted) {
  for (int k = 0; k < 9; ++k) vertex({static_cast<float>(k % 3), static_cast<float>(k / 3), 0});
  put32(indexes, 0, 0), put32(indexes, 4, 1), put32(indexes, 8, 2);
  MapSurface face;
  face.vertex_count = 3, face.index_count = 3;
  MapSurface patch;
  patch.kind = 2, patch.width = 3, patch.height = 3, patch.fog = 1, patch.lightmap = 1;
  patch.b[0] = patch.b[1] = patch.b[2] = 2;
  MapSurface soup = face;
  soup.kind = 3;
  MapSurface flare;
  flare.kind = 4, flare.lightmap = 1;
  flare.origin[0] = 5, flare.a[1] = 0.5f, flare.c[2] = -1;
  for (const MapSurface& s : {face, patch, soup, flare}) add(s);
  load();

  EXPECT_EQ(i(kWorld + WorldRecord::kSurfaceCount), 4);
  EXPECT_EQ(level_sizes.front(), 64);
  EXPECT_EQ(i(word(entry_at(0) + SurfaceTableEntry::kData)), 2);
  EXPECT_EQ(i(word(entry_at(2) + SurfaceTableEntry::kData)), 4);
  EXPECT_EQ(prints.back(), (Print{0, kSurfaceCountsText, {1, 1, 1, 1}}));
  // Patch: its control points gathered and coloured through the shift, its group from the box.
  const std::vector<Call> grid_calls = of("BuildPatchGrid");
  ASSERT_EQ(grid_calls.size(), 1u);
  EXPECT_EQ(grid_calls[0].args[0], 3u);
  EXPECT_EQ(grid_calls[0].args[2], fbits(4.0f));
  EXPECT_EQ(of("ShiftLightingColor").size(), 9u);
  const uint32_t points = grid_calls[0].args[3];
  EXPECT_EQ(f(points + 8 * DrawVertex::kSize + 4), 2.0f);
  EXPECT_EQ(word(points + DrawVertex::kColor), 0x291f150bu);
  const uint32_t grid = word(entry_at(1) + SurfaceTableEntry::kData);
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(f(grid + GridSurface::kLodGroupCentre + 4 * k), 1.0f);
  EXPECT_NEAR(f(grid + GridSurface::kLodGroupRadius), 1.7321f, 1e-4);
  EXPECT_EQ(i(grid + GridSurface::kEdgeShareState), 2);
  EXPECT_EQ(i(entry_at(1) + SurfaceTableEntry::kFogIndex), 2);
  // Flare: its lightmap number ignored.
  const uint32_t fl = word(entry_at(3) + SurfaceTableEntry::kData);
  EXPECT_EQ(i(fl + FlareSurface::kKind), 8);
  EXPECT_EQ(f(fl + FlareSurface::kOrigin), 5.0f);
  EXPECT_EQ(f(fl + FlareSurface::kColor + 4), 0.5f);
  EXPECT_EQ(f(fl + FlareSurface::kNormal + 8), -1.0f);
  EXPECT_EQ(lookups(), (std::vector<int32_t>{0, 1, -3, -3}));
}

TEST_F(SurfaceLump, PatchSubdivisionSizeAndSkippedPatch) {
  for (int k = 0; k < 4; ++k) vertex({});
  struct Case {
    float own, of_shader, size;
  };
  // Base 4, scale 0.25: the patch's own factor first, then the shader's.
  for (const Case& k : {Case{2, 3, 2}, Case{0, 3, 3}, Case{0, 0, 4}, Case{NAN, 3, 3}}) {
    records.clear();
    calls.clear();
    MapSurface p;
    p.kind = 2, p.width = 2, p.height = 2, p.subdivision = k.own;
    add(p);
    g.f32(shader + ShaderRecord::kScriptFloat168, k.of_shader);
    load();
    ASSERT_EQ(of("BuildPatchGrid").size(), 1u);
    EXPECT_EQ(std::bit_cast<float>(of("BuildPatchGrid")[0].args[2]), k.size) << k.own << " " << k.of_shader;
  }
  // The map's shader entry, not the shader record, marks a patch without geometry.
  calls.clear();
  prints.clear();
  w32(c, shader_entries + ShaderEntry::kSurfaceFlags, kSkippedFlag);
  load();
  EXPECT_EQ(word(entry_at(0) + SurfaceTableEntry::kData), kSkippedPatchWord);
  EXPECT_EQ(word(entry_at(0) + SurfaceTableEntry::kShader), shader);
  EXPECT_TRUE(of("BuildPatchGrid").empty());
  EXPECT_EQ(prints.back(), (Print{0, kSurfaceCountsText, {0, 1, 0, 0}}));
}

TEST_F(SurfaceLump, DamagedLumpsAreRefused) {
  // Lengths that are not whole records, before anything is allocated.
  for (size_t which = 0; which < 3; ++which) {
    Bytes lumps[3] = {Bytes(MapSurfaceRecord::kSize), Bytes(44), Bytes(4)};
    lumps[which].push_back(0);
    if (which == 2) lumps[2].push_back(0);
    level_sizes.clear();
    const RendererError e = error_of([&] {
      g.call_c<void>(kLoadWorldSurfaces.address, lump(lumps[0]), lump(lumps[1]), lump(lumps[2]));
    });
    EXPECT_EQ(e.format, kLumpSizeText);
    EXPECT_EQ(e.arg, kWorld);
    EXPECT_TRUE(level_sizes.empty());
  }
  for (int32_t kind : {0, 5}) {
    records.clear();
    MapSurface s;
    s.kind = kind;
    add(s);
    EXPECT_EQ(error_of([&] { load(); }).format, kSurfaceKindText);
  }
  // Ranges past the lumps and a patch past the control-point buffer.
  vertex({}), vertex({}), vertex({});
  put32(indexes, 0, 0);
  MapSurface face;
  face.vertex_count = 3, face.index_count = 1, face.first_vertex = 1;
  MapSurface soup = face;
  soup.kind = 3, soup.first_vertex = 0, soup.first_index = 1;
  MapSurface patch;
  patch.kind = 2, patch.width = 41, patch.height = 25;
  MapSurface patch_past = patch;
  patch_past.width = 2, patch_past.height = 2;
  for (const MapSurface& s : {face, soup, patch, patch_past}) {
    records.clear();
    calls.clear();
    add(s);
    const Refusal r = refusal_of([&] { load(); });
    EXPECT_EQ(r.error.format, kLumpSizeText);
    EXPECT_NE(r.trace.find("LoadWorldSurfaces"), std::string::npos);
    EXPECT_TRUE(of("BuildPatchGrid").empty());
    EXPECT_TRUE(of("ShiftLightingColor").empty());
  }
}

}  // namespace
}  // namespace recomp::engine::testing::world_surface_tests
