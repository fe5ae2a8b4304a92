// Draw-surface keys and sort, rendering views with one portal level, the portal placements, the
// entity and sprite surfaces and the debug lines, against recording stand-ins.
#include <algorithm>
#include <random>
#include <set>
#include <tuple>

#include "engine/renderer/view/tests/view_guest.h"

namespace recomp::engine::testing {
namespace {


class Surfaces : public ViewGuest {
 public:
  Surfaces() {
    // The world walk leaves visible bounds around the eye, and queues what the test asks.
    on_world = [this] {
      vec(kCurrentView + ViewRecord::kVisibleMins, -1000, -1000, -1000);
      vec(kCurrentView + ViewRecord::kVisibleMaxs, 1000, 1000, 1000);
      for (const auto& [surface, shader] : world_surfaces) {
        w32(c, kCurrentEntitySortBits, kWorldEntityNumber << 12);
        recomp::call_c<void, kQueueDrawSurface>(c, surface, shader, 0u, 0u);
      }
    };
    // A draw command copies the current view: keep what the tests look at.
    stub_at(service::kAddDrawSurfacesCommand, [this](CpuContext& g) {
      log.push_back("AddDrawSurfacesCommand " + hex(arg(g, 1)) + " " + std::to_string(static_cast<int32_t>(arg(g, 2))));
      std::vector<uint8_t> copy(ViewRecord::kSize);
      std::memcpy(copy.data(), guest_span(g, kCurrentView, ViewRecord::kSize), ViewRecord::kSize);
      commanded_views.push_back(copy);
      ret(g);
    });
  }
  uint32_t keys_entries(const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
    const uint32_t a = alloc(static_cast<uint32_t>(8 * pairs.size() + 8));
    for (size_t i = 0; i < pairs.size(); ++i) words(a + 8 * static_cast<uint32_t>(i), {pairs[i].first, pairs[i].second});
    return a;
  }
  std::vector<std::pair<uint32_t, uint32_t>> read_entries(uint32_t a, size_t n) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (size_t i = 0; i < n; ++i) out.emplace_back(r32(c, a + 8 * static_cast<uint32_t>(i)), r32(c, a + 8 * static_cast<uint32_t>(i) + 4));
    return out;
  }
  void render(uint32_t view) { call_c(kRenderSceneView.address, view); }
  void use_view(uint32_t view) {
    std::memcpy(guest_span(c, kCurrentView, ViewRecord::kSize), guest_span(c, view, ViewRecord::kSize), ViewRecord::kSize);
    call_c(kSetupWorldOrientation.address);
    recomp::call_c<void, kSetupFrustumAndFog>(c);
    vec(kCurrentView + ViewRecord::kVisibleMins, -1000, -1000, -1000);
    vec(kCurrentView + ViewRecord::kVisibleMaxs, 1000, 1000, 1000);
    recomp::call_c<void, kSetupProjectionMatrix>(c);
  }
  // A face with its plane normal and points, triangles (0, 1, 2) and (0, 2, 3) when four points.
  uint32_t face(float nx, float ny, float nz, float dist, std::initializer_list<std::array<float, 3>> points) {
    const auto n = static_cast<uint32_t>(points.size());
    const uint32_t indexes = n == 4 ? 6 : 3;
    const uint32_t f = alloc(44 + 32 * n + 4 * indexes);
    std::memset(guest_span(c, f, 44 + 32 * n + 4 * indexes), 0, 44 + 32 * n + 4 * indexes);
    w32(c, f, surface_kind::kFace);
    vec(f + 4, nx, ny, nz);
    f32(f + 16, dist);
    w32(c, f + FaceSurface::kPointCount, n);
    w32(c, f + FaceSurface::kIndexCount, indexes);
    w32(c, f + FaceSurface::kIndexOffset, 44 + 32 * n);
    uint32_t i = 0;
    for (const auto& p : points) vec(f + 44 + 32 * i++, p[0], p[1], p[2]);
    if (n == 4)
      words(f + 44 + 32 * n, {0, 1, 2, 0, 2, 3});
    else
      words(f + 44 + 32 * n, {0, 1, 2});
    return f;
  }
  // A portal square facing the eye at x = 100.
  uint32_t portal_face() { return face(-1, 0, 0, -100, {{{100, -10, -10}}, {{100, 10, -10}}, {{100, 10, 10}}, {{100, -10, 10}}}); }
  void portal_entity(uint32_t i, float x, float y, float z, float cx, float cy, float cz) {
    const uint32_t e = entity(i);
    w32(c, e + SceneEntity::kType, kEntityPortal);
    vec(e + SceneEntity::kOrigin, x, y, z);
    vec(e + SceneEntity::kCameraPoint, cx, cy, cz);
    for (uint32_t k = 0; k < 9; ++k) f32(e + SceneEntity::kAxis + 4 * k, k % 4 == 0 ? 1.0f : 0.0f);
  }
  float view_float(const std::vector<uint8_t>& view, uint32_t field) {
    float f;
    std::memcpy(&f, view.data() + field, 4);
    return f;
  }
  int32_t view_word(const std::vector<uint8_t>& view, uint32_t field) {
    int32_t w;
    std::memcpy(&w, view.data() + field, 4);
    return w;
  }

  std::vector<std::pair<uint32_t, uint32_t>> world_surfaces;  // surface, shader
  std::vector<std::vector<uint8_t>> commanded_views;
};

TEST_F(Surfaces, SortKeysPackAndDecode) {
  const uint32_t s = shader(5, 3.0f);
  w32(c, kCurrentEntitySortBits, kWorldEntityNumber << 12);
  recomp::call_c<void, kQueueDrawSurface>(c, 0x5000u, s, 3u, 6u);
  EXPECT_EQ(r32(c, entry(0)), 5u << 22 | 1022u << 12 | 3u << 3 | 2u);
  EXPECT_EQ(r32(c, entry(0) + 4), 0x5000u);
  const uint32_t out = alloc(16);
  call_c(kDecodeSortKey.address, r32(c, entry(0)), out, out + 4, out + 8, out + 12);
  EXPECT_EQ(r32(c, out), 1022u);
  EXPECT_EQ(r32(c, out + 4), s);
  EXPECT_EQ(r32(c, out + 8), 3u);
  EXPECT_EQ(r32(c, out + 12), 2u);

  // The 65,537th entry since the count was 0 lands at index 0; the count itself is not masked.
  w32(c, kSceneDefinition + SceneDefinition::kSurfaceCount, 0x10000);
  recomp::call_c<void, kQueueDrawSurface>(c, 0x6000u, s, 0u, 0u);
  EXPECT_EQ(r32(c, entry(0) + 4), 0x6000u);
  EXPECT_EQ(surface_count(), 0x10001u);
}

TEST_F(Surfaces, SortMatchesStdSortAndKeepsEveryPair) {
  std::mt19937 rng(11);
  for (uint32_t n : {0u, 1u, 2u, 7u, 8u, 9u, 10u, 100u, 1000u, 65536u}) {
    for (uint32_t spread : {4u, 0xFFFFFFFFu}) {
      SCOPED_TRACE(std::to_string(n) + " entries, keys below " + std::to_string(spread));
      std::vector<std::pair<uint32_t, uint32_t>> pairs;
      for (uint32_t i = 0; i < n; ++i) pairs.emplace_back(static_cast<uint32_t>(rng() % (uint64_t{spread} + 1)), i);
      const uint32_t a = keys_entries(pairs);
      recomp::call_c<void, kSortDrawSurfaces>(c, a, static_cast<int32_t>(n), 8u);
      auto sorted = read_entries(a, n);
      std::vector<uint32_t> keys, expected_keys;
      for (const auto& p : sorted) keys.push_back(p.first);
      for (const auto& p : pairs) expected_keys.push_back(p.first);
      std::sort(expected_keys.begin(), expected_keys.end());
      EXPECT_EQ(keys, expected_keys);
      std::sort(sorted.begin(), sorted.end());
      std::sort(pairs.begin(), pairs.end());
      EXPECT_EQ(sorted, pairs) << "a permutation of the input";
    }
  }
  // All keys equal: every (key, surface) pair stays whole.
  std::vector<std::pair<uint32_t, uint32_t>> same;
  for (uint32_t i = 0; i < 50; ++i) same.emplace_back(7, 100 + i);
  const uint32_t a = keys_entries(same);
  recomp::call_c<void, kSortDrawSurfaces>(c, a, 50, 8u);
  auto got = read_entries(a, 50);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, same);
}

TEST_F(Surfaces, PortalSearchAndSubmission) {
  use_view(new_view());
  const uint32_t not_a_face = alloc(16);
  words(not_a_face, {9});
  const std::string warning = "3 " + supplied_text(Supplied::ViewPortalNotFace);
  struct Case {
    const char* what;
    float sort;
    bool in_portal_view;
    bool searched;
  };
  const Case cases[] = {
      {"first sort value above 1.0", 3.0f, false, false},
      {"a portal sort value", 1.0f, false, true},
      {"inside a portal view", 1.0f, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    renderer_printed.clear();
    log.clear();
    shader(2, k.sort);
    const uint32_t a = entry(0);
    words(a, {2u << 22 | kWorldEntityNumber << 12, not_a_face});
    w32(c, kCurrentView + ViewRecord::kIsPortal, k.in_portal_view ? 1 : 0);
    call_c(kSortAndSubmitDrawSurfaces.address, a, 1, sprite_entry(0), 0);
    EXPECT_EQ(std::count(renderer_printed.begin(), renderer_printed.end(), warning), k.searched ? 1 : 0);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1], "AddDrawSurfacesCommand " + hex(a) + " 1");
    EXPECT_EQ(log[2], "AddSpriteSurfacesCommand " + hex(sprite_entry(0)) + " 0");
  }
  w32(c, kCurrentView + ViewRecord::kIsPortal, 0);
  shader(2, 0.0f, 0, "broken");
  const uint32_t a = entry(0);
  words(a, {2u << 22, not_a_face});
  const Reported r = report_of([&] { call_c(kSortAndSubmitDrawSurfaces.address, a, 1, sprite_entry(0), 0); });
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.text.find("broken"), std::string::npos);
}

TEST_F(Surfaces, AViewRangePastTheListIsClamped) {
  use_view(new_view());
  shader(0, 3.0f);
  log.clear();
  std::string trace = trace_of([&] { call_c(kSortAndSubmitDrawSurfaces.address, entry(60000), 70000, sprite_entry(0), 0); });
  EXPECT_NE(trace.find("clamped"), std::string::npos);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1], "AddDrawSurfacesCommand " + hex(entry(60000)) + " 5536");
  log.clear();
  call_c(kSortAndSubmitDrawSurfaces.address, entry(0x10000 + 5), 3, sprite_entry(0), 2);
  EXPECT_EQ(log[1], "AddDrawSurfacesCommand " + hex(entry(0x10005)) + " 0") << "a range wholly past the list";
}

TEST_F(Surfaces, RenderSceneViewSteps) {
  const uint32_t empty = new_view(0, 480);
  w32(c, kViewCounter, 40);
  std::vector<uint8_t> before(ViewRecord::kSize);
  std::memcpy(before.data(), guest_span(c, kCurrentView, ViewRecord::kSize), ViewRecord::kSize);
  render(empty);
  render(new_view(640, -1));
  EXPECT_EQ(word(kViewCounter), 40);
  EXPECT_EQ(std::memcmp(before.data(), guest_span(c, kCurrentView, ViewRecord::kSize), ViewRecord::kSize), 0);
  EXPECT_TRUE(log.empty());

  // A scene that queued 10 surfaces before this view; the world adds 3.
  const uint32_t s = shader(4, 3.0f);
  world_surfaces = {{0x7000, s}, {0x7100, s}, {0x7200, s}};
  w32(c, kSceneDefinition + SceneDefinition::kSurfaceCount, 10);
  w32(c, kSceneCounter, 3);
  w32(c, kRenderFrameCount, 9);
  render(new_view());
  EXPECT_EQ(word(kViewCounter), 42);
  EXPECT_EQ(word(kCurrentView + ViewRecord::kSceneNumber), 3);
  EXPECT_EQ(word(kCurrentView + ViewRecord::kFrameNumber), 9);
  EXPECT_EQ(log, (std::vector<std::string>{"ResetPortalSurfaceList", "AddWorldSurfaces", "AddVertexStripSurfaces",
                                           "AddScenePolygonSurfaces", "RenderPortalCameraView",
                                           "AddDrawSurfacesCommand " + hex(entry(10)) + " 3",
                                           "AddSpriteSurfacesCommand " + hex(sprite_entry(0)) + " 0"}))
;

  // No world: no vertex strips. The debug-surface variable hands the polygons to the engine.
  log.clear();
  world_surfaces.clear();
  w32(c, kSceneDefinition + SceneDefinition::kFlags, kSceneNoWorld);
  set(ViewVariable::DebugSurface, 1);
  render(new_view());
  EXPECT_EQ(std::count(log.begin(), log.end(), "AddVertexStripSurfaces"), 0);
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()),
            (std::vector<std::string>{"SubmitCommandList", "BindImage 0x1234", "SetCullMode 0x0",
                                      "DrawCollisionDebugSurfaces " + hex(kDrawDebugPolygon.address)}));
}

TEST_F(Surfaces, OnePortalLevel) {
  const uint32_t portal = portal_face();
  const uint32_t s = shader(1, 1.0f);
  world_surfaces = {{portal, s}};
  entity_count(1);
  portal_entity(0, 100, 0, 0, 0, 500, 0);

  w32(c, kViewCounter, 0);
  render(new_view());
  EXPECT_EQ(word(kViewCounter), 4) << "the outer view and the portal view, 2 each";
  EXPECT_EQ(word(kScenePortalView), 1);
  ASSERT_EQ(commanded_views.size(), 2u) << "the portal view's commands first";
  const auto& inner = commanded_views[0];
  EXPECT_EQ(view_word(inner, ViewRecord::kIsPortal), 1);
  EXPECT_EQ(view_word(inner, ViewRecord::kIsMirror), 0);
  EXPECT_EQ(view_float(inner, ViewRecord::kPvsOrigin + 4), 500.0f);
  // The camera's axes are the entity's with forward and left turned round: forward is -x.
  EXPECT_EQ(view_float(inner, ViewRecord::kPortalPlane), 1.0f) << "against the camera's forward axis";
  EXPECT_EQ(view_float(inner, ViewRecord::kPortalPlane + 4), 0.0f);
  EXPECT_EQ(view_float(inner, ViewRecord::kPortalPlane + Plane::kDist), 0.0f) << "through (0, 500, 0)";
  // The eye and its forward axis carried from the surface's frame into the camera's.
  EXPECT_EQ(view_float(inner, ViewRecord::kView), -100.0f);
  EXPECT_EQ(view_float(inner, ViewRecord::kView + 4), 500.0f);
  EXPECT_EQ(view_float(inner, ViewRecord::kView + Orientation::kAxis), 1.0f);
  EXPECT_EQ(view_word(commanded_views[1], ViewRecord::kIsPortal), 0);

  // Called again from the outer view: it comes back as it was, byte for byte.
  std::vector<uint8_t> outer(ViewRecord::kSize);
  std::memcpy(outer.data(), guest_span(c, kCurrentView, ViewRecord::kSize), ViewRecord::kSize);
  const uint32_t e = keys_entries({{1u << 22 | kWorldEntityNumber << 12, portal}});
  EXPECT_EQ(call_c<int32_t>(kRenderPortalView.address, e, kWorldEntityNumber), 1);
  EXPECT_EQ(std::memcmp(outer.data(), guest_span(c, kCurrentView, ViewRecord::kSize), ViewRecord::kSize), 0);

  // Inside a portal view no other is rendered.
  w32(c, kCurrentView + ViewRecord::kIsPortal, 1);
  renderer_printed.clear();
  EXPECT_EQ(call_c<int32_t>(kRenderPortalView.address, e, kWorldEntityNumber), 0);
  EXPECT_EQ(renderer_printed, (std::vector<std::string>{"1 " + supplied_text(Supplied::ViewPortalNested)}));
  w32(c, kCurrentView + ViewRecord::kIsPortal, 0);

  // The portal-only variable: the outer view submits nothing once a portal view was rendered.
  set(ViewVariable::PortalOnly, 1);
  commanded_views.clear();
  render(new_view());
  EXPECT_EQ(commanded_views.size(), 1u);
  set(ViewVariable::PortalOnly, 0);
  set(ViewVariable::NoPortals, 1);
  commanded_views.clear();
  render(new_view());
  EXPECT_EQ(commanded_views.size(), 1u) << "no portals";
}

TEST_F(Surfaces, AMirror) {
  world_surfaces = {{portal_face(), shader(1, 1.0f)}};
  entity_count(1);
  portal_entity(0, 100, 0, 0, 100, 0, 0);
  render(new_view());
  ASSERT_EQ(commanded_views.size(), 2u);
  const auto& mirror = commanded_views[0];
  EXPECT_EQ(view_word(mirror, ViewRecord::kIsMirror), 1);
  EXPECT_EQ(view_float(mirror, ViewRecord::kView), 200.0f) << "the eye mirrored in the plane x = 100";
  EXPECT_EQ(view_float(mirror, ViewRecord::kView + Orientation::kAxis), -1.0f) << "forward turned round";
  EXPECT_EQ(view_float(mirror, ViewRecord::kPortalPlane), -1.0f);
  EXPECT_EQ(view_float(mirror, ViewRecord::kPortalPlane + Plane::kDist), -100.0f);
}

TEST_F(Surfaces, PortalEntities) {
  use_view(new_view());
  const uint32_t e = keys_entries({{0, portal_face()}});
  const uint32_t place = alloc(96), pvs = alloc(12), mirror = alloc(4);
  entity_count(3);
  portal_entity(0, 170, 0, 0, 1, 2, 3);  // 70 from the plane: outside the band
  portal_entity(1, 150, 0, 0, 4, 5, 6);
  portal_entity(2, 100, 0, 0, 7, 8, 9);
  const auto build = [&] {
    return recomp::call_c<int32_t, kBuildPortalOrientations>(c, e, static_cast<int32_t>(kWorldEntityNumber), place,
                                                             place + 48, pvs, mirror);
  };
  EXPECT_EQ(build(), 1);
  EXPECT_EQ(fl(pvs), 4.0f) << "the first within the band wins";
  w32(c, entity(1), 0);
  w32(c, entity(2), 0);
  EXPECT_EQ(build(), 0);
}

TEST_F(Surfaces, OffscreenTest) {
  use_view(new_view());
  struct Case {
    const char* what;
    float nx, range;
    std::vector<std::array<float, 3>> points;
    int32_t expected;
  };
  const Case cases[] = {
      {"wholly left of the view", -1, 0, {{100, 200, 0}, {100, 300, 0}, {100, 200, 10}}, 1},
      {"across the view, no point inside", -1, 0, {{100, 200, 0}, {100, -200, 0}, {100, 0, 300}}, 0},
      {"facing away", 1, 0, {{100, -10, 0}, {100, 10, 0}, {100, 0, 10}}, 1},
      {"range 500 at 500.0", -1, 500, {{500, 0, 0}, {500, 10, 0}, {500, 0, 10}}, 0},
      {"range 500 at 500.5", -1, 500, {{500.5f, 0, 0}, {500.5f, 10, 0}, {500.5f, 0, 10}}, 1},
      {"range 0 ignores the distance", -1, 0, {{1500, 0, 0}, {1500, 10, 0}, {1500, 0, 10}}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const uint32_t f = face(k.nx, 0, 0, 0, {k.points[0], k.points[1], k.points[2]});
    const uint32_t s = shader(1, 1.0f, k.range);
    EXPECT_EQ(call_c<int32_t>(kTestPortalSurfaceOffscreen.address, f, s, kWorldEntityNumber), k.expected);
  }
  const uint32_t other = alloc(8);
  words(other, {4});
  renderer_printed.clear();
  EXPECT_EQ(call_c<int32_t>(kTestPortalSurfaceOffscreen.address, other, shader(1, 1.0f), kWorldEntityNumber), 0);
  EXPECT_EQ(renderer_printed.size(), 1u);
}

TEST_F(Surfaces, EntityViewFlags) {
  const uint32_t s = shader(6, 3.0f);
  shader_of_handle[9] = s;
  entity_count(1);
  struct Case {
    uint32_t flags;
    bool normal, portal, camera_pass;
  };
  const Case cases[] = {
      {0, true, false, false},
      {kNotInPortals | kPortalViewsToo, true, false, false},
      {kPortalViewsOnly, false, true, false},
      {kPortalViewsToo, true, true, false},
      {kOnlyInPortals, false, false, false},
      {kOnlyInPortals | kPortalViewsToo, false, true, false},
      {kOnlyInPortalCamera, false, false, true},
  };
  for (const Case& k : cases) {
    for (int view = 0; view < 3; ++view) {
      SCOPED_TRACE("flags " + hex(k.flags) + " view kind " + std::to_string(view));
      const uint32_t e = entity(0);
      w32(c, e, 2);
      w32(c, e + SceneEntity::kFlags, k.flags);
      w32(c, e + SceneEntity::kCustomShader, 9);
      w32(c, kCurrentView + ViewRecord::kIsPortal, view == 1 ? 1 : 0);
      w32(c, kPortalCameraPass, view == 2 ? 1 : 0);
      w32(c, kSceneDefinition + SceneDefinition::kSurfaceCount, 0);
      call_c(kAddEntitySurfaces.address);
      const bool expected = view == 0 ? k.normal : view == 1 ? k.portal : k.camera_pass;
      EXPECT_EQ(surface_count(), expected ? 1u : 0u);
      if (expected) {
        EXPECT_EQ(r32(c, entry(0)), 6u << 22);
        EXPECT_EQ(r32(c, entry(0) + 4), supplied(Supplied::ViewEntitySurfaceMarker));
      }
    }
  }
}

TEST_F(Surfaces, EntityTypesAndFog) {
  entity_count(2);
  const uint32_t model = models + 112 * 3;
  w32(c, model + RenderModelFields::kType, 1);
  w32(c, entity(0), kEntityModel);
  w32(c, entity(0) + SceneEntity::kModel, 3);
  w32(c, entity(1), kEntityPortal);
  call_c(kAddEntitySurfaces.address);
  EXPECT_EQ(log, (std::vector<std::string>{"AddBrushModelSurfaces " + hex(entity(0))}));
  EXPECT_EQ(word(kCurrentModel), static_cast<int32_t>(model));
  EXPECT_EQ(word(kCurrentEntityNumber), 1);
  EXPECT_EQ(surface_count(), 0u) << "a portal entity queues nothing";

  for (const auto& [type, model_type] : {std::pair{8u, 1u}, std::pair{1u, 1u}, std::pair{0u, 7u}}) {
    SCOPED_TRACE(std::to_string(type) + " " + std::to_string(model_type));
    w32(c, entity(0), type);
    w32(c, model + RenderModelFields::kType, model_type);
    EXPECT_EQ(report_of([&] { call_c(kAddEntitySurfaces.address); }).code, 1);
  }

  // Fog: record 1 spans 0..100 on every axis; a sphere touching its face is not in it.
  const uint32_t world = alloc(260), fogs = alloc(2 * 92);
  w32(c, kWorldPointer, world);
  w32(c, world + WorldRecord::kFogCount, 2);
  w32(c, world + WorldRecord::kFogs, fogs);
  vec(fogs + 92 + 4, 0, 0, 0);
  vec(fogs + 92 + 16, 100, 100, 100);
  const uint32_t s = shader(6, 3.0f);
  shader_of_handle[9] = s;
  entity_count(1);
  w32(c, entity(0), 2);
  w32(c, entity(0) + SceneEntity::kCustomShader, 9);
  vec(entity(0) + SceneEntity::kOrigin, 110, 50, 50);
  for (const auto& [radius, no_world, fog] : {std::tuple{10.0f, false, 0u}, std::tuple{10.5f, false, 1u},
                                              std::tuple{10.5f, true, 0u}}) {
    f32(entity(0) + SceneEntity::kRadius, radius);
    w32(c, kSceneDefinition + SceneDefinition::kFlags, no_world ? kSceneNoWorld : 0);
    w32(c, kSceneDefinition + SceneDefinition::kSurfaceCount, 0);
    call_c(kAddEntitySurfaces.address);
    EXPECT_EQ(r32(c, entry(0)) >> 3 & 31, fog) << radius << " " << no_world;
  }
}

TEST_F(Surfaces, SpritesSortFarToNear) {
  const uint32_t s = shader(12, 3.0f);
  const uint32_t definition = floats({8, 0, 0, 0, 0.5f, 0});
  w32(c, definition + SpriteDefinition::kShader, s);
  w32(c, models + 112 * 2 + RenderModelFields::kSpriteDefinition, definition);
  vec(kSceneDefinition + SceneDefinition::kOrigin, 0, 0, 0);
  w32(c, kSceneDefinition + SceneDefinition::kSpriteCount, 3);
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t sp = sprites + SpriteRecord::kSize * i;
    w32(c, sp, kSpriteSurfaceType);
    w32(c, sp + SpriteRecord::kModel, i == 2 ? 5 : 2);  // the third names a model without a sprite
    f32(sp + SpriteRecord::kScale, 1.0f);
    vec(sp + SpriteRecord::kOrigin, i == 0 ? 10.0f : 20.0f, 0, 0);
  }
  try {
    recomp::call_c<void, kAddSpriteSurfaces>(c);
  } catch (const recomp::testing::Stopped& st) {
    FAIL() << st.message;
  }
  ASSERT_EQ(r32(c, kSceneDefinition + SceneDefinition::kSpriteSurfaceCount), 2u);
  recomp::call_c<void, kSortDrawSurfaces>(c, sprite_entry(0), 2, 8u);
  EXPECT_EQ(r32(c, sprite_entry(1) + 4), sprites) << "the nearer last";
  EXPECT_EQ(r32(c, sprite_entry(0)) >> 22, 12u);
  EXPECT_EQ(r32(c, sprites + SpriteRecord::kShaderIndex), 12u);
  EXPECT_EQ(r32(c, sprites + SpriteRecord::kFogIndex), 0u);
  EXPECT_EQ(word(kCurrentEntityNumber), static_cast<int32_t>(kWorldEntityNumber));
}

class DebugLines : public ViewGuest {
 public:
  DebugLines() {
    array_word = alloc(4);
    count_word = alloc(4);
    w32(c, kRendererImportCopy + 4 * renderer_import::kDebugLineArray, array_word);
    w32(c, kRendererImportCopy + 4 * renderer_import::kDebugLineCount, count_word);
    array = alloc(10 * DebugLine::kSize);
    w32(c, array_word, array);
    variable(kDebugLineLimitVariable, 50);
  }
  void add() {
    call_c(kAddDebugPrimitive.address, floats({1, 2, 3}), floats({4, 5, 6}), 0.25f, 0.5f, 0.75f, 1.0f);
  }
  int32_t count() { return word(count_word); }
  uint32_t array_word = 0, count_word = 0, array = 0;
};

TEST_F(DebugLines, Appending) {
  add();
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(fl(array + DebugLine::kEnd + 8), 6.0f);
  EXPECT_EQ(fl(array + DebugLine::kColor + 4), 0.5f);
  EXPECT_EQ(fl(array + DebugLine::kWidth), 1.0f);
  EXPECT_EQ(r16(c, array + DebugLine::kFactor), 1);
  EXPECT_EQ(r16(c, array + DebugLine::kPattern), 0xFFFF);

  const std::string full = "0 " + supplied_text(Supplied::ViewDebugLinesFull);
  for (const auto& [limit, at] : {std::pair{1, 1}, std::pair{0, 0}, std::pair{-3, 0}}) {
    SCOPED_TRACE(limit);
    variable(kDebugLineLimitVariable, limit);
    w32(c, count_word, static_cast<uint32_t>(at));
    renderer_printed.clear();
    add();
    EXPECT_EQ(count(), at);
    EXPECT_EQ(renderer_printed, (std::vector<std::string>{full}));
  }

  // The array holds 10 records while the renderer allows 50: the append stops at 10.
  variable(kDebugLineLimitVariable, 50);
  w32(c, count_word, 0);
  std::string trace;
  for (int i = 0; i < 12; ++i) trace += trace_of([&] { add(); });
  EXPECT_EQ(count(), 10);
  EXPECT_NE(trace.find("AddDebugPrimitive"), std::string::npos);
  w32(c, array_word, 0x00400000);
  w32(c, count_word, 0);
  add();
  EXPECT_EQ(count(), 0) << "an array that is no heap block";
  w32(c, array_word, 0);
  add();
  EXPECT_EQ(count(), 0) << "no array";
  w32(c, kRendererImportCopy + 4 * renderer_import::kDebugLineArray, 0);
  add();
  EXPECT_EQ(count(), 0);
}

TEST_F(DebugLines, Drawing) {
  add();
  add();
  f32(array + DebugLine::kWidth, 3.0f);  // a line of the game module's own style
  w16(c, array + DebugLine::kFactor, 2);
  const std::vector<std::string> line = {"glColor4f(0.25,0.5,0.75,1)", "glVertex3fv(" + hex(array) + ")",
                                         "glVertex3fv(" + hex(array + 12) + ")"};
  const std::vector<std::string> line2 = {"glColor4f(0.25,0.5,0.75,1)", "glVertex3fv(" + hex(array + 48) + ")",
                                          "glVertex3fv(" + hex(array + 60) + ")"};
  auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  call_c(kRenderSceneView.address, new_view());  // sets the view up; its own lines are drawn too
  gl_calls.clear();
  log.clear();
  recomp::call_c<void, kDrawDebugLines>(c);
  EXPECT_EQ(log, (std::vector<std::string>{"SubmitCommandList", "BindImage 0x1234", "SetRenderState 0x200"}));
  EXPECT_EQ(gl_calls, join({{"glDisableClientState(0x8076)", "glDisableClientState(0x8078)", "glBegin(0x1)"}, line, line2,
                            {"glEnd()", "glDepthRange(0,1)"}}))
      << "styles off: one pair";

  gl_calls.clear();
  log.clear();
  set(ViewVariable::DebugLineStyle, 1);
  set(ViewVariable::DebugLinesInFront, 1);
  recomp::call_c<void, kDrawDebugLines>(c);
  EXPECT_EQ(log.back(), "SetRenderState 0x300");
  EXPECT_EQ(gl_calls,
            join({{"glDepthRange(0,0)", "glDisableClientState(0x8076)", "glDisableClientState(0x8078)", "glEnable(0xb24)",
                   "glLineStipple(0x4,0xffff)", "glLineWidth(1)", "glBegin(0x1)", "glEnd()", "glLineStipple(0x2,0xffff)",
                   "glLineWidth(3)", "glBegin(0x1)"},
                  line,
                  {"glEnd()", "glLineStipple(0x1,0xffff)", "glLineWidth(1)", "glBegin(0x1)"},
                  line2,
                  {"glEnd()", "glDisable(0xb24)", "glLineStipple(0x1,0xffff)", "glLineWidth(1)", "glDepthRange(0,1)"}}));

  for (int k = 0; k < 2; ++k) {
    gl_calls.clear();
    w32(c, kSceneDefinition + SceneDefinition::kFlags, k == 0 ? kSceneNoWorld : 0);
    w32(c, kPortalCameraPass, k == 1 ? 1 : 0);
    recomp::call_c<void, kDrawDebugLines>(c);
    EXPECT_TRUE(gl_calls.empty()) << k;
  }
}

TEST_F(DebugLines, DebugPolygon) {
  const uint32_t points = floats({1, 2, 3, 4, 5, 6});
  call_c(kDrawDebugPolygon.address, 5, 2, points);
  EXPECT_EQ(log, (std::vector<std::string>{"SetRenderState 0x122", "SetRenderState 0x322"}));
  const std::vector<std::string> polygon = {"glBegin(0x9)", "glVertex3fv(" + hex(points) + ")",
                                            "glVertex3fv(" + hex(points + 12) + ")", "glEnd()"};
  std::vector<std::string> expected = {"glColor3f(1,0,1)"};
  expected.insert(expected.end(), polygon.begin(), polygon.end());
  expected.insert(expected.end(), {"glDepthRange(0,0)", "glColor3f(1,1,1)"});
  expected.insert(expected.end(), polygon.begin(), polygon.end());
  expected.push_back("glDepthRange(0,1)");
  EXPECT_EQ(gl_calls, expected);
}

}  // namespace
}  // namespace recomp::engine::testing
