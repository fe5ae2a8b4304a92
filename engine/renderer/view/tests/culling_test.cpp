// Orientation, culling, projection, frustum and fog of a view: the worked cases as tables, and a
// property test of the box test against random views.
#include <cmath>
#include <numbers>
#include <random>

#include "engine/renderer/view/tests/view_guest.h"
#include "engine/utilities/maths/maths.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kView = kCurrentView;

class Culling : public ViewGuest {
 public:
  // Frustum plane i of the current view.
  void plane(uint32_t i, float nx, float ny, float nz, float dist) {
    const uint32_t p = kView + ViewRecord::kFrustum + Plane::kSize * i;
    vec(p, nx, ny, nz);
    f32(p + Plane::kDist, dist);
  }
  // Plane 0 is x > 0; planes 1-3 let everything through; plane 4 is x < 100.
  void half_space() {
    plane(0, 1, 0, 0, 0);
    for (uint32_t i = 1; i < 4; ++i) plane(i, 1, 0, 0, -1e6f);
    plane(4, -1, 0, 0, -100);
    identity_orientation();
  }
  void identity_orientation() {
    std::memset(guest_span(c, kCurrentOrientation, Orientation::kSize), 0, Orientation::kSize);
    for (uint32_t i = 0; i < 3; ++i) f32(kCurrentOrientation + Orientation::kAxis + 16 * i, 1.0f);
  }
  uint32_t box(float x0, float y0, float z0, float x1, float y1, float z1) { return floats({x0, y0, z0, x1, y1, z1}); }
  int32_t box_test(uint32_t b) { return call_c<int32_t>(kTestSurfaceAgainstView.address, b); }
  int32_t offset_box_test(uint32_t b) {
    return recomp::call_c<int32_t, kTestOffsetBoxAgainstView>(c, floats({0, 0, 0}), b);
  }
  int32_t sphere(float x, float y, float z, float r) {
    return call_c<int32_t>(kTestSphereAgainstView.address, floats({x, y, z}), r);
  }
  int32_t bounds(float x, float y, float z, float r) {
    return call_c<int32_t>(kTestBoundsAgainstView.address, floats({x, y, z}), r);
  }
};

TEST_F(Culling, BoxAndSphereCases) {
  half_space();
  struct Case {
    const char* what;
    float lo[3], hi[3];
    int32_t extra;
    int32_t expected;
  };
  const Case boxes[] = {
      {"in front of every plane", {1, -1, -1}, {2, 1, 1}, 0, kCullInside},
      {"behind plane 0", {-3, -1, -1}, {-1, 1, 1}, 0, kCullOutside},
      {"a corner on the plane counts as behind", {0, -1, -1}, {1, 1, 1}, 0, kCullClipped},
      {"flat in the plane is outside", {0, -1, -1}, {0, 1, 1}, 0, kCullOutside},
      {"straddling plane 0", {-1, -1, -1}, {1, 1, 1}, 0, kCullClipped},
      {"beyond the fog plane, which is off", {200, -1, -1}, {300, 1, 1}, 0, kCullInside},
      {"beyond the fog plane, which is on", {200, -1, -1}, {300, 1, 1}, 1, kCullOutside},
      {"across the fog plane", {50, -1, -1}, {150, 1, 1}, 1, kCullClipped},
  };
  for (const Case& k : boxes) {
    SCOPED_TRACE(k.what);
    w32(c, kView + ViewRecord::kExtraPlanes, static_cast<uint32_t>(k.extra));
    const uint32_t b = box(k.lo[0], k.lo[1], k.lo[2], k.hi[0], k.hi[1], k.hi[2]);
    EXPECT_EQ(box_test(b), k.expected);
    EXPECT_EQ(offset_box_test(b), k.expected);
  }
  w32(c, kView + ViewRecord::kExtraPlanes, 0);
  EXPECT_EQ(sphere(-2, 0, 0, 2), kCullClipped) << "touching from behind, d = -r";
  EXPECT_EQ(sphere(-2.5f, 0, 0, 2), kCullOutside);
  EXPECT_EQ(sphere(2, 0, 0, 2), kCullClipped) << "d = r is clipped";
  EXPECT_EQ(sphere(2.5f, 0, 0, 2), kCullInside);
  EXPECT_EQ(sphere(500, 0, 0, 2), kCullInside);
  w32(c, kView + ViewRecord::kExtraPlanes, 1);
  EXPECT_EQ(sphere(500, 0, 0, 2), kCullOutside) << "the fifth plane with the flag";

  // The bounds test takes the centre through the current orientation first.
  w32(c, kView + ViewRecord::kExtraPlanes, 0);
  vec(kCurrentOrientation + Orientation::kOrigin, 10, 0, 0);
  EXPECT_EQ(bounds(-5, 0, 0, 1), kCullInside);
  EXPECT_EQ(sphere(-5, 0, 0, 1), kCullOutside);

  // With the plane count at 0 or below every test answers inside.
  w32(c, kView + ViewRecord::kExtraPlanes, static_cast<uint32_t>(-4));
  EXPECT_EQ(box_test(box(-3, -1, -1, -1, 1, 1)), kCullInside);
  EXPECT_EQ(sphere(-50, 0, 0, 1), kCullInside);
}

TEST_F(Culling, NoCullAnswersClippedForEveryTest) {
  half_space();
  variable(kNoCullVariable, 1);
  const uint32_t behind = box(-30, -1, -1, -10, 1, 1);
  EXPECT_EQ(box_test(behind), kCullClipped);
  EXPECT_EQ(offset_box_test(behind), kCullClipped);
  EXPECT_EQ(sphere(-50, 0, 0, 1), kCullClipped);
  EXPECT_EQ(bounds(-50, 0, 0, 1), kCullClipped);
}

// For random views and boxes: a box holding a point inside every plane is never outside.
TEST_F(Culling, ABoxAroundAVisiblePointIsNeverOutside) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> angle(-180, 180), fov(10, 170), coord(-500, 500), size(0, 200);
  int tested = 0;
  for (int round = 0; round < 300; ++round) {
    const uint32_t v = new_view();
    // Orthonormal axes from a yaw and a pitch: forward, left, up.
    const double yaw = angle(rng) * std::numbers::pi / 180, pitch = angle(rng) * std::numbers::pi / 360;
    const double f[3] = {std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), -std::sin(pitch)};
    const double l[3] = {-std::sin(yaw), std::cos(yaw), 0};
    const double u[3] = {f[1] * l[2] - f[2] * l[1], f[2] * l[0] - f[0] * l[2], f[0] * l[1] - f[1] * l[0]};
    for (uint32_t k = 0; k < 3; ++k) {
      f32(v + ViewRecord::kView + Orientation::kAxis + 4 * k, static_cast<float>(f[k]));
      f32(v + ViewRecord::kView + Orientation::kAxis + 12 + 4 * k, static_cast<float>(l[k]));
      f32(v + ViewRecord::kView + Orientation::kAxis + 24 + 4 * k, static_cast<float>(u[k]));
    }
    eye(v, coord(rng), coord(rng), coord(rng));
    f32(v + ViewRecord::kFovX, fov(rng));
    f32(v + ViewRecord::kFovY, fov(rng));
    std::memcpy(guest_span(c, kView, ViewRecord::kSize), guest_span(c, v, ViewRecord::kSize), ViewRecord::kSize);
    call_c(kSetupWorldOrientation.address);
    recomp::call_c<void, kSetupFrustumAndFog>(c);
    for (int b = 0; b < 20; ++b) {
      const float p[3] = {coord(rng), coord(rng), coord(rng)};
      bool visible = true;
      for (uint32_t i = 0; i < 4 && visible; ++i) {
        const uint32_t pl = kView + ViewRecord::kFrustum + Plane::kSize * i;
        visible = double{p[0]} * fl(pl) + double{p[1]} * fl(pl + 4) + double{p[2]} * fl(pl + 8) > fl(pl + 12) + 1e-2;
      }
      if (!visible) continue;
      ++tested;
      const uint32_t bx = box(p[0] - size(rng), p[1] - size(rng), p[2] - size(rng), p[0] + size(rng), p[1] + size(rng),
                              p[2] + size(rng));
      EXPECT_NE(box_test(bx), kCullOutside);
    }
  }
  EXPECT_GT(tested, 100);
}

TEST_F(Culling, WorldOrientationTakesWorldPointsToGlEyeSpace) {
  const uint32_t v = new_view();
  std::memcpy(guest_span(c, kView, ViewRecord::kSize), guest_span(c, v, ViewRecord::kSize), ViewRecord::kSize);
  eye(kView, 5, 6, 7);
  // Looking along +y: forward (0, 1, 0), left (-1, 0, 0), up (0, 0, 1).
  const float axes[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  for (uint32_t i = 0; i < 9; ++i) f32(kView + ViewRecord::kView + Orientation::kAxis + 4 * i, axes[i]);
  call_c(kSetupWorldOrientation.address);
  const uint32_t m = kCurrentOrientation + Orientation::kModelMatrix;
  const auto eye_of = [&](float x, float y, float z) {
    std::array<double, 3> out{};
    for (uint32_t r = 0; r < 3; ++r) out[r] = fl(m + 4 * r) * x + fl(m + 16 + 4 * r) * y + fl(m + 32 + 4 * r) * z + fl(m + 48 + 4 * r);
    return out;
  };
  EXPECT_EQ(eye_of(5, 16, 7), (std::array<double, 3>{0, 0, -10})) << "ten ahead is -z";
  EXPECT_EQ(eye_of(6, 6, 7), (std::array<double, 3>{1, 0, 0})) << "to the right is +x";
  EXPECT_EQ(eye_of(5, 6, 9), (std::array<double, 3>{0, 2, 0})) << "up is +y";
  EXPECT_EQ(fl(kCurrentOrientation + Orientation::kViewOrigin + 4), 6.0f);
  EXPECT_EQ(std::memcmp(guest_span(c, kCurrentOrientation, Orientation::kSize),
                        guest_span(c, kView + ViewRecord::kWorld, Orientation::kSize), Orientation::kSize),
            0);
}

TEST_F(Culling, OrientationForEntity) {
  const uint32_t v = new_view();
  std::memcpy(guest_span(c, kView, ViewRecord::kSize), guest_span(c, v, ViewRecord::kSize), ViewRecord::kSize);
  eye(kView, 10, 20, 30);
  call_c(kSetupWorldOrientation.address);
  const uint32_t e = entity(0), out = alloc(Orientation::kSize);
  for (uint32_t i = 0; i < 9; ++i) f32(e + SceneEntity::kAxis + 4 * i, i % 4 == 0 ? 1.0f : 0.0f);
  vec(e + SceneEntity::kOrigin, 1, 2, 3);

  w32(c, e + SceneEntity::kType, 3);
  call_c(kOrientationForEntity.address, e, kView, out);
  EXPECT_EQ(std::memcmp(guest_span(c, out, Orientation::kSize), guest_span(c, kView + ViewRecord::kWorld, Orientation::kSize),
                        Orientation::kSize),
            0)
      << "a type other than 0 is drawn in world space";

  w32(c, e + SceneEntity::kType, kEntityModel);
  call_c(kOrientationForEntity.address, e, kView, out);
  EXPECT_EQ(fl(out + Orientation::kViewOrigin), 9.0f);
  EXPECT_EQ(fl(out + Orientation::kViewOrigin + 4), 18.0f);
  EXPECT_EQ(fl(out + Orientation::kViewOrigin + 8), 27.0f);
  const uint32_t w = kView + ViewRecord::kWorld + Orientation::kModelMatrix, m = out + Orientation::kModelMatrix;
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(fl(m + 4 * i), fl(w + 4 * i)) << i;
  for (uint32_t r = 0; r < 4; ++r)
    EXPECT_FLOAT_EQ(fl(m + 48 + 4 * r), fl(w + 4 * r) * 1 + fl(w + 16 + 4 * r) * 2 + fl(w + 32 + 4 * r) * 3 + fl(w + 48 + 4 * r));

  // Axes of length 2 with the flag: the eye in the unscaled frame.
  for (uint32_t i = 0; i < 9; ++i) f32(e + SceneEntity::kAxis + 4 * i, i % 4 == 0 ? 2.0f : 0.0f);
  w32(c, e + SceneEntity::kScaledAxes, 1);
  call_c(kOrientationForEntity.address, e, kView, out);
  EXPECT_EQ(fl(out + Orientation::kViewOrigin), 9.0f);
  EXPECT_EQ(fl(out + Orientation::kViewOrigin + 8), 27.0f);
  for (uint32_t i = 0; i < 9; ++i) f32(e + SceneEntity::kAxis + 4 * i, 0.0f);
  call_c(kOrientationForEntity.address, e, kView, out);
  EXPECT_EQ(fl(out + Orientation::kViewOrigin + 4), 0.0f) << "a zero first axis gives the origin";
}

TEST_F(Culling, Projection) {
  const uint32_t v = new_view();
  std::memcpy(guest_span(c, kView, ViewRecord::kSize), guest_span(c, v, ViewRecord::kSize), ViewRecord::kSize);
  vec(kView + ViewRecord::kVisibleMins, -100, -100, -100);
  vec(kView + ViewRecord::kVisibleMaxs, 100, 100, 100);
  recomp::call_c<void, kSetupProjectionMatrix>(c);
  EXPECT_FLOAT_EQ(fl(kView + ViewRecord::kFarDistance), std::sqrt(30000.0f));
  const uint32_t p = kView + ViewRecord::kProjection;
  for (uint32_t i : {1u, 2u, 3u, 4u, 6u, 7u, 8u, 9u, 12u, 13u, 15u}) EXPECT_EQ(fl(p + 4 * i), 0.0f) << i;
  EXPECT_EQ(fl(p + 44), -1.0f);
  EXPECT_EQ(fl(p), fl(p + 20)) << "equal fields";
  EXPECT_FLOAT_EQ(fl(p), 1.0f) << "90 degrees: 2n / 2n";
  const double far = fl(kView + ViewRecord::kFarDistance), n = 4;
  EXPECT_FLOAT_EQ(fl(p + 40), static_cast<float>(-(far + n) / (far - n)));
  EXPECT_FLOAT_EQ(fl(p + 56), static_cast<float>(-2 * far * n / (far - n)));

  w32(c, kSceneDefinition + SceneDefinition::kFlags, kSceneNoWorld);
  recomp::call_c<void, kSetupProjectionMatrix>(c);
  EXPECT_EQ(fl(kView + ViewRecord::kFarDistance), 2048.0f) << "no world";
}

TEST_F(Culling, FrustumSides) {
  const uint32_t v = new_view();
  std::memcpy(guest_span(c, kView, ViewRecord::kSize), guest_span(c, v, ViewRecord::kSize), ViewRecord::kSize);
  eye(kView, 0, 0, 0);
  f32(kView + ViewRecord::kFovX, 0.0f);
  f32(kView + ViewRecord::kFovY, 0.0f);
  recomp::call_c<void, kSetupFrustumAndFog>(c);
  const float expected[4][3] = {{0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t pl = kView + ViewRecord::kFrustum + Plane::kSize * i;
    for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(fl(pl + 4 * k), expected[i][k]) << i;
    EXPECT_EQ(r8(c, pl + Plane::kType), 3);
  }
  // 90 degrees: each side plane leans 45 degrees, and its distance is o . normal.
  f32(kView + ViewRecord::kFovX, 90.0f);
  eye(kView, 10, 0, 0);
  recomp::call_c<void, kSetupFrustumAndFog>(c);
  EXPECT_FLOAT_EQ(fl(kView + ViewRecord::kFrustum), std::sqrt(0.5f));
  EXPECT_FLOAT_EQ(fl(kView + ViewRecord::kFrustum + 12), 10 * std::sqrt(0.5f));
  EXPECT_EQ(r8(c, kView + ViewRecord::kFrustum + Plane::kSize + Plane::kSignBits), 2) << "y negative";
}

TEST_F(Culling, SurfacePlanesAndCameraTransforms) {
  const uint32_t plane = alloc(Plane::kSize);
  const auto expect_plane = [&](float x, float y, float z, float d) {
    EXPECT_EQ(fl(plane), x);
    EXPECT_EQ(fl(plane + 4), y);
    EXPECT_EQ(fl(plane + 8), z);
    EXPECT_EQ(fl(plane + 12), d);
  };
  recomp::call_c<void, kGetSurfacePlane>(c, 0u, plane);
  expect_plane(1, 0, 0, 0);
  const uint32_t face = alloc(64);
  w32(c, face, surface_kind::kFace);
  vec(face + 4, 0, 0, 1);
  f32(face + 16, 5);
  recomp::call_c<void, kGetSurfacePlane>(c, face, plane);
  expect_plane(0, 0, 1, 5);

  const uint32_t tri = alloc(68), vertexes = alloc(3 * 44), indexes = alloc(12);
  w32(c, tri, surface_kind::kTriangles);
  w32(c, tri + TriangleSurface::kIndexes, indexes);
  w32(c, tri + TriangleSurface::kVertexes, vertexes);
  words(indexes, {0, 1, 2});
  vec(vertexes, 0, 0, 3);
  vec(vertexes + 44, 1, 0, 3);
  vec(vertexes + 88, 0, 1, 3);
  recomp::call_c<void, kGetSurfacePlane>(c, tri, plane);
  EXPECT_EQ(std::fabs(fl(plane + 8)), 1.0f);
  EXPECT_EQ(std::fabs(fl(plane + 12)), 3.0f);
  vec(vertexes + 88, 2, 0, 3);  // collinear
  f32(plane + 12, 99);
  const std::string trace = trace_of([&] { recomp::call_c<void, kGetSurfacePlane>(c, tri, plane); });
  expect_plane(0, 0, 0, 0);
  EXPECT_NE(trace.find("collinear"), std::string::npos);

  // Identical orthonormal placements carry points and vectors over unchanged.
  const uint32_t place = floats({3, 4, 5, 0, 0.6f, 0.8f, 0, -0.8f, 0.6f, 1, 0, 0});
  const uint32_t p = floats({7, -2, 9}), out = alloc(12);
  recomp::call_c<void, kTransformPointToCamera>(c, p, place, place, out);
  EXPECT_NEAR(fl(out), 7, 1e-5);
  EXPECT_NEAR(fl(out + 4), -2, 1e-5);
  EXPECT_NEAR(fl(out + 8), 9, 1e-5);
  recomp::call_c<void, kTransformPointToCamera>(c, p, place, place, p);
  EXPECT_NEAR(fl(p + 8), 9, 1e-5) << "in place";
  recomp::call_c<void, kTransformVectorToCamera>(c, floats({1, 2, 3}), place, place, out);
  EXPECT_NEAR(fl(out), 1, 1e-5);
  EXPECT_NEAR(fl(out + 4), 2, 1e-5);
  EXPECT_NEAR(fl(out + 8), 3, 1e-5);
}

class Fog : public Culling {
 public:
  Fog() {
    const uint32_t v = new_view();
    std::memcpy(guest_span(c, kView, ViewRecord::kSize), guest_span(c, v, ViewRecord::kSize), ViewRecord::kSize);
  }
  void fog(float distance, int32_t cull) {
    f32(kView + ViewRecord::kFogDistance, distance);
    vec(kView + ViewRecord::kFogColor, 0.5f, 0.25f, 1.0f);
    w32(c, kView + ViewRecord::kFogCull, static_cast<uint32_t>(cull));
  }
  void run() { call_c(kSetupViewFog.address); }
  int32_t word(uint32_t field) { return static_cast<int32_t>(r32(c, kView + field)); }
};

TEST_F(Fog, FarPlaneFromTheViewDefinition) {
  fog(1000, 1);
  run();
  const uint32_t pl = kView + ViewRecord::kFrustum + 4 * Plane::kSize;
  EXPECT_EQ(fl(pl), -1.0f);
  EXPECT_EQ(fl(pl + 12), -1000.0f);
  EXPECT_EQ(word(ViewRecord::kGlFog), 1);
  EXPECT_EQ(word(ViewRecord::kExtraPlanes), 1);
  EXPECT_EQ(fl(kView + ViewRecord::kInverseFogDistance), 0.001f);
  EXPECT_EQ(fl(kView + ViewRecord::kFogColorCopy + 4), 0.25f);
  ASSERT_EQ(gl_calls.size(), 2u);
  EXPECT_EQ(gl_calls[0], "glFogf(0xb64,1000)");
  // A point at 999 is inside the fog plane, one at 1001 outside.
  for (uint32_t i = 0; i < 4; ++i) plane(i, 1, 0, 0, -1e6f);
  EXPECT_EQ(sphere(999, 0, 0, 0.5f), kCullInside);
  EXPECT_EQ(sphere(1001, 0, 0, 0.5f), kCullOutside);
}

TEST_F(Fog, Cases) {
  struct Case {
    const char* what;
    float distance;
    int32_t cull;
    bool camera_pass, no_gl_fog;
    int32_t gl_fog, extra;
    size_t gl_calls;
  };
  const Case cases[] = {
      {"no fog", 0, 1, false, false, 0, 0, 0},
      {"portal-camera pass", 1000, 1, true, false, 0, 0, 0},
      {"no GL fog skips only the GL calls", 1000, 1, false, true, 0, 1, 0},
      {"cull flag 0 builds the plane but ignores it", 1000, 0, false, false, 1, 0, 2},
      {"cull flag 5 is clamped to 1", 1000, 5, false, false, 1, 1, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    gl_calls.clear();
    fog(k.distance, k.cull);
    f32(kView + ViewRecord::kFrustum + 4 * Plane::kSize + 12, 7);
    w32(c, kPortalCameraPass, k.camera_pass ? 1 : 0);
    set(ViewVariable::NoGlFog, k.no_gl_fog ? 1 : 0);
    run();
    EXPECT_EQ(word(ViewRecord::kGlFog), k.gl_fog);
    EXPECT_EQ(word(ViewRecord::kExtraPlanes), k.extra);
    EXPECT_EQ(gl_calls.size(), k.gl_calls);
    if (k.distance != 0 && !k.camera_pass) {
      EXPECT_EQ(fl(kView + ViewRecord::kFrustum + 4 * Plane::kSize + 12), -1000.0f);
    }
    if (k.camera_pass) {
      EXPECT_EQ(fl(kView + ViewRecord::kFogDistance), 0.0f);
    }
  }
  w32(c, kPortalCameraPass, 0);
  set(ViewVariable::NoGlFog, 0);
  fog(1000, 5);
  EXPECT_NE(trace_of([&] { run(); }).find("clamped"), std::string::npos);
}

TEST_F(Fog, TheVariablesOverrideTheViewDefinition) {
  fog(1000, 1);
  set(ViewVariable::FogDistance, 1, 0.0f);
  set(ViewVariable::FogColor, 0, 0, "0.1 0.2");
  set(ViewVariable::FogNoCull, 1);
  run();
  EXPECT_EQ(word(ViewRecord::kGlFog), 0) << "on, but with the float 0";
  EXPECT_EQ(word(ViewRecord::kFogCull), 0);
  EXPECT_EQ(fl(kView + ViewRecord::kFogColor), 0.1f);
  EXPECT_EQ(fl(kView + ViewRecord::kFogColor + 4), 0.2f);
  EXPECT_EQ(fl(kView + ViewRecord::kFogColor + 8), 1.0f) << "a missing number leaves the component";
  EXPECT_TRUE(gl_calls.empty());

  set(ViewVariable::FogDistance, 500, 500.0f);
  set(ViewVariable::FogNoCull, 0);
  run();
  EXPECT_EQ(fl(kView + ViewRecord::kFogDistance), 500.0f);
  EXPECT_EQ(word(ViewRecord::kExtraPlanes), 1);
  EXPECT_EQ(word(ViewRecord::kGlFog), 1);
}

}  // namespace
}  // namespace recomp::engine::testing
