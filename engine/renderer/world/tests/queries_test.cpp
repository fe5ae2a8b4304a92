#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/renderer/world/tests/walk_guest.h"

namespace recomp::engine::testing {
namespace {

using Queries = WalkGuest;

TEST_F(Queries, FindWorldLeafTakesTheBackChildOnThePlane) {
  const World w = two_leaf_world({}, {});
  EXPECT_EQ(call_c<uint32_t>(kFindWorldLeaf.address, floats({0.5f, 0, 0})), w.front);
  EXPECT_EQ(call_c<uint32_t>(kFindWorldLeaf.address, floats({0, 9, 9})), w.back);

  // A root that is a leaf holds every point.
  w32(c, w.root + WorldNode::kContents, 0);
  EXPECT_EQ(call_c<uint32_t>(kFindWorldLeaf.address, floats({50, 0, 0})), w.root);

  w32(c, kWorldPointer, 0);
  EXPECT_EQ(report_of([&] { call_c<uint32_t>(kFindWorldLeaf.address, floats({0, 0, 0})); }).text, "no world");
}

class Collect : public WalkGuest {
 public:
  void SetUp() override {
    f64(kFaceFacing, 0.0);
    list = zeroed(64 * 4);
    count = zeroed(4);
    dir = floats({0, 0, -1});
  }
  std::vector<uint32_t> collect(uint32_t root, int32_t capacity) {
    call_c<void>(kCollectSurfacesInBox.address, root, floats({-10, -10, -10}), floats({10, 10, 10}), list, capacity,
                 count, dir);
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < r32(c, count); ++i) out.push_back(r32(c, list + 4 * i));
    return out;
  }
  uint32_t flagged(uint8_t surface_bits, uint8_t content_bits) {
    const uint32_t s = shader(0);
    w8(c, s + ShaderRecord::kSurfaceBitsA, surface_bits);
    w8(c, s + ShaderRecord::kSurfaceBitsB, content_bits);
    return s;
  }
  uint32_t list = 0, count = 0, dir = 0;
};

TEST_F(Collect, ListsWhatTheProjectionMayUseOncePerPass) {
  const uint32_t a = grid({}, {}), b = grid({}, {}), shared_grid = grid({}, {});
  const uint32_t up = face(0, 0, 1, 0), side = face(1, 0, 0, 5), down = face(0, 0, -1, 0), outside = face(0, 0, 1, 50);
  const uint32_t shared = entry(shared_grid, shader(0));
  const std::vector<uint32_t> front{
      entry(a, shader(0)),           shared,
      entry(grid({}, {}), flagged(0x10, 0)), entry(grid({}, {}), flagged(0x20, 0)),
      entry(grid({}, {}), flagged(0, 0x40)), entry(triangles(), shader(0)),
      entry(up, shader(0)),          entry(side, shader(0)),
      entry(down, shader(0)),        entry(outside, shader(0)),
  };
  const World w = two_leaf_world(front, {shared, entry(b, shader(0))});
  EXPECT_EQ(collect(w.root, 64), (std::vector<uint32_t>{a, shared_grid, up, side, b}));
  for (uint32_t e : front) EXPECT_EQ(r32(c, e), 100u);  // the rejected ones are stamped as well
}

TEST_F(Collect, StopsAtTheCapacityWithoutTouchingTheRest) {
  std::vector<uint32_t> ten;
  for (int i = 0; i < 10; ++i) ten.push_back(entry(grid({}, {}), shader(0)));
  const World w = two_leaf_world(ten, {});
  w32(c, w.root + WorldNode::kContents, 0);  // the root leaf's own list
  leaf(w.root, 0, 0, 0, {-100, -100, -100}, {100, 100, 100}, ten);
  EXPECT_EQ(collect(w.root, 3).size(), 3u);
  EXPECT_EQ(r32(c, ten[3]), 0u);
  // A count already at the capacity adds nothing.
  EXPECT_EQ(collect(w.root, 3).size(), 3u);
}

// Polygons projected straight down (along -z) onto surfaces at z = 0 from a square at z = 10.
class Fragments : public WalkGuest {
 public:
  void SetUp() override {
    f32(kFloatHalf, 0.1f);  // a clipped point is in front above it
    f32(kClipBackThreshold, -0.1f);
    f32(kRampRows, 32.0f);  // the near cap before the polygon
    f64(kFaceFacing, -0.5);
    f64(kGridTriangleAFacing, 0.0);
    f64(kGridTriangleBFacing, 0.0);
    square = floats({-20, -20, 10, -20, 20, 10, 20, 20, 10, 20, -20, 10});
    projection = floats({0, 0, -64});
    points = zeroed(64 * 12);
    fragments = zeroed(16 * FragmentRecord::kSize);
  }
  // A face of one triangle in the plane z = 0.
  uint32_t triangle_face(std::initializer_list<float> corners) {
    const uint32_t f = face(0, 0, 1, 0);
    uint32_t k = 0;
    for (float v : corners) f32(f + FaceSurface::kPoints + FacePoint::kSize * (k / 3) + 4 * (k % 3), v), ++k;
    w32(c, f + FaceSurface::kIndexCount, 3);
    w32(c, f + FaceSurface::kIndexOffset, FaceSurface::kHeaderSize + 3 * FacePoint::kSize);
    words(f + FaceSurface::kHeaderSize + 3 * FacePoint::kSize, {0, 1, 2});
    return f;
  }
  void world_of(std::vector<uint32_t> data) {
    std::vector<uint32_t> entries;
    for (uint32_t d : data) entries.push_back(entry(d, shader(0)));
    const World w = two_leaf_world({}, {});
    w32(c, w.root + WorldNode::kContents, 0);
    leaf(w.root, 0, 0, 0, {-100, -100, -100}, {100, 100, 100}, entries);
  }
  int32_t project(int32_t point_capacity = 64, int32_t fragment_capacity = 16, int32_t count = 4) {
    return call_c<int32_t>(kProjectPolygonOntoWorld.address, count, square, projection, point_capacity, points,
                           fragment_capacity, fragments);
  }
  std::vector<float> fragment(uint32_t i) {
    const uint32_t f = fragments + FragmentRecord::kSize * i;
    std::vector<float> out;
    const uint32_t first = r32(c, f), n = r32(c, f + 4);
    for (uint32_t k = 0; k < 3 * n; ++k) out.push_back(fl(points + 12 * first + 4 * k));
    return out;
  }
  uint32_t square = 0, projection = 0, points = 0, fragments = 0;
};

TEST_F(Fragments, ATriangleInsideThePrismComesBackWhole) {
  world_of({triangle_face({0, 0, 0, 10, 0, 0, 0, 10, 0})});
  ASSERT_EQ(project(), 1);
  EXPECT_EQ(fragment(0), (std::vector<float>{0, 0, 0, 10, 0, 0, 0, 10, 0}));
}

TEST_F(Fragments, ACornerBeyondAnEdgeIsCutOnThatEdgesPlane) {
  world_of({triangle_face({0, 0, 0, 30, 0, 0, 0, 10, 0})});
  ASSERT_EQ(project(), 1);
  const auto p = fragment(0);
  ASSERT_EQ(p.size(), 12u);
  EXPECT_EQ(std::vector<float>(p.begin(), p.begin() + 6), (std::vector<float>{0, 0, 0, 20, 0, 0}));
  EXPECT_FLOAT_EQ(p[6], 20);
  EXPECT_NEAR(p[7], 10.0f / 3, 1e-5);
  EXPECT_EQ(std::vector<float>(p.begin() + 9, p.end()), (std::vector<float>{0, 10, 0}));
}

TEST_F(Fragments, AFragmentThatNoLongerFitsIsSkippedAndASmallerOneFollows) {
  world_of({triangle_face({0, 0, 0, 30, 0, 0, 0, 10, 0}), triangle_face({1, 1, 0, 2, 1, 0, 1, 2, 0})});
  ASSERT_EQ(project(3), 1);
  EXPECT_EQ(fragment(0), (std::vector<float>{1, 1, 0, 2, 1, 0, 1, 2, 0}));
}

TEST_F(Fragments, GridsGiveTwoTrianglesPerCellAndTheCapacityEndsTheWalk) {
  const auto make_grid = [&](int32_t width, int32_t height) {
    const uint32_t g = zeroed(GridSurface::kPoints + DrawVertex::kSize * 4);
    w32(c, g, surface_kind::kGrid);
    w32(c, g + GridSurface::kWidth, static_cast<uint32_t>(width));
    w32(c, g + GridSurface::kHeight, static_cast<uint32_t>(height));
    for (int32_t i = 0; i < width * height; ++i)
      vec(g + GridSurface::kPoints + DrawVertex::kSize * static_cast<uint32_t>(i), 10.0f * static_cast<float>(i % width),
          10.0f * static_cast<float>(i / width), 0);
    return g;
  };
  world_of({make_grid(1, 4), make_grid(2, 2)});
  EXPECT_EQ(project(), 2);
  EXPECT_EQ(fragment(1), (std::vector<float>{10, 0, 0, 0, 10, 0, 10, 10, 0}));
  EXPECT_EQ(project(64, 1), 1);
}

TEST_F(Fragments, NoPointsOrNoRoomTouchesNothing) {
  world_of({triangle_face({0, 0, 0, 10, 0, 0, 0, 10, 0})});
  const uint32_t stamp = r32(c, kViewCounter);
  EXPECT_NE(trace_of([&] { EXPECT_EQ(project(64, 16, 0), 0); }).find("nothing projected"), std::string::npos);
  EXPECT_EQ(project(64, 0), 0);
  EXPECT_EQ(r32(c, kViewCounter), stamp);
  EXPECT_EQ(r32(c, fragments + 4), 0u);
}

TEST_F(Fragments, ASeventyPointPolygonWidensTheBoxButCutsWithItsFirst64) {
  // Points 0-63 run round the square, 16 to a side; the rest, far away, only widen the box.
  const uint32_t many = zeroed(70 * 12);
  for (uint32_t i = 0; i < 64; ++i) {
    const float step = 2.5f * static_cast<float>(i % 16);
    const float xs[4] = {-20, -20 + step, 20, 20 - step}, ys[4] = {-20 + step, 20, 20 - step, -20};
    vec(many + 12 * i, xs[i / 16], ys[i / 16], 10);
  }
  for (uint32_t i = 64; i < 70; ++i) vec(many + 12 * i, 500, 500, 10);
  square = many;
  world_of({triangle_face({0, 0, 0, 10, 0, 0, 0, 10, 0})});
  ASSERT_EQ(project(64, 16, 70), 1);
  EXPECT_EQ(fragment(0), (std::vector<float>{0, 0, 0, 10, 0, 0, 0, 10, 0}));
}

}  // namespace
}  // namespace recomp::engine::testing
