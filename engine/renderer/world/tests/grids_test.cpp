// Edge errors shared between patch grids: hand-built grids in the world's surface table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/renderer/world/tests/surfaces_guest.h"

namespace recomp::engine::testing::world_surface_tests {
namespace {

struct Grids : SurfaceGuest, ::testing::Test {
  // A 3 x 3 grid whose points are (column + dx, row + dy, 0); column errors 100 + k and row
  // errors 200 + k, tagged by `tag` in the hundreds' place above.
  uint32_t grid(float dx, float dy, uint32_t tag, int32_t width = 3, int32_t height = 3) {
    const uint32_t at = make_grid(width, height);
    for (int32_t r = 0; r < height; ++r)
      for (int32_t col = 0; col < width; ++col)
        point(at, r * width + col, static_cast<float>(col) + dx, static_cast<float>(r) + dy, 0);
    for (int32_t k = 0; k < width; ++k) set(columns(at) + 4 * static_cast<uint32_t>(k), tag * 1000 + 100 + static_cast<uint32_t>(k));
    for (int32_t k = 0; k < height; ++k) set(rows(at) + 4 * static_cast<uint32_t>(k), tag * 1000 + 200 + static_cast<uint32_t>(k));
    return at;
  }
  uint32_t columns(uint32_t g2) { return word(g2 + GridSurface::kColumnErrors); }
  uint32_t rows(uint32_t g2) { return word(g2 + GridSurface::kRowErrors); }
  uint32_t column_error(uint32_t g2, uint32_t k) { return word(columns(g2) + 4 * k); }
  uint32_t row_error(uint32_t g2, uint32_t k) { return word(rows(g2) + 4 * k); }
  int32_t state(uint32_t g2) { return i(g2 + GridSurface::kEdgeShareState); }

  void table(const std::vector<uint32_t>& data) {
    const uint32_t t = cleared(SurfaceTableEntry::kSize * static_cast<uint32_t>(data.size()) + 4);
    for (size_t k = 0; k < data.size(); ++k) set(t + SurfaceTableEntry::kSize * static_cast<uint32_t>(k) + SurfaceTableEntry::kData, data[k]);
    set(kWorld + WorldRecord::kSurfaces, t);
    set(kWorld + WorldRecord::kSurfaceCount, static_cast<uint32_t>(data.size()));
  }
  void share(int32_t start, uint32_t from) {
    set(from + GridSurface::kEdgeShareState, 2);
    g.call_c<void>(kShareGridEdgeErrors.address, start, from);
  }
};

TEST_F(Grids, MergedPointsOfABorderLine) {
  const uint32_t narrow = grid(0, 0, 1);  // width 3: one interior point, no pair
  EXPECT_EQ(g.call_c<int32_t>(kGridRowHasMergedPoints.address, narrow, 0), 0);
  const uint32_t wide = grid(0, 0, 1, 5, 4);
  EXPECT_EQ(g.call_c<int32_t>(kGridRowHasMergedPoints.address, wide, 15), 0);
  point(wide, 15 + 3, 1, 3, 0);  // interior points 1 and 3 of the last row coincide
  EXPECT_EQ(g.call_c<int32_t>(kGridRowHasMergedPoints.address, wide, 15), 1);
  point(wide, 0, 2, 0, 0);  // a corner on an interior point does not count
  EXPECT_EQ(g.call_c<int32_t>(kGridRowHasMergedPoints.address, wide, 0), 0);
  point(wide, 2 * 5 + 4, 4, 1.05f, 0);  // column 4, rows 1 and 2 within the tolerance
  EXPECT_EQ(g.call_c<int32_t>(kGridColumnHasMergedPoints.address, wide, 4), 1);
  EXPECT_EQ(g.call_c<int32_t>(kGridColumnHasMergedPoints.address, wide, 0), 0);
}

TEST_F(Grids, ValuesCrossEdgesOfOneGroupOnly) {
  g.f64(kGridPointTolerance, 0.25);
  struct Case {
    const char* name;
    float dx, dy;  // the second grid's offset: dy 2 puts its first row on the first's last
    float radius;  // the second grid's group radius (the first's is 0)
    int32_t state;
    bool shared;
  };
  const Case cases[] = {
      {"shared edge", 0, 2, 0, 0, true},
      {"offset equal to the tolerance", 0.25f, 2, 0, 0, true},
      {"offset past the tolerance", 0.5f, 2, 0, 0, false},
      {"radius differing in the last bit", 0, 2, std::nextafter(0.0f, 1.0f), 0, false},
      {"radius not a number", 0, 2, NAN, 0, true},
      {"candidate already shared", 0, 2, 0, 2, false},
      {"no common edge", 5, 5, 0, 0, false},
  };
  for (const Case& k : cases) {
    const uint32_t a = grid(0, 0, 1), b = grid(k.dx, k.dy, 2);
    g.f32(b + GridSurface::kLodGroupRadius, k.radius);
    set(b + GridSurface::kEdgeShareState, static_cast<uint32_t>(k.state));
    table({a, b});
    share(1, a);
    EXPECT_EQ(column_error(b, 1), k.shared ? 1101u : 2101u) << k.name;
    EXPECT_EQ(state(b), k.shared ? 2 : k.state) << k.name;
    EXPECT_EQ(column_error(b, 0), 2100u) << k.name;  // corners never take part
  }
  // Grids of width and height 2 have no interior border points.
  const uint32_t a = grid(0, 0, 1, 2, 2), b = grid(0, 1, 2, 2, 2);
  table({a, b});
  share(1, a);
  EXPECT_EQ(state(b), 0);
}

TEST_F(Grids, ValuesSpreadAlongAChainAndIntoRowsAndColumns) {
  // A, then B on A's last row, then C on B's last row; D left of A shares A's first column.
  const uint32_t a = grid(0, 0, 1), b = grid(0, 2, 2), c3 = grid(0, 4, 3), d = grid(-2, 0, 4);
  table({a, b, c3, d});
  share(1, a);
  EXPECT_EQ(column_error(b, 1), 1101u);
  EXPECT_EQ(column_error(c3, 1), 1101u);  // through B, which had A's value by then
  EXPECT_EQ(row_error(d, 1), 1201u);      // A's first column into D's last column
  EXPECT_EQ(state(b), 2);
  EXPECT_EQ(state(c3), 2);
  EXPECT_EQ(state(d), 2);
}

TEST_F(Grids, InnerEntryRunsTheRestOfTheRoutineOnItsFrame) {
  struct Case {
    uint32_t ebp;  // touched and the pass counter
    float dy;      // B on A's last row (2) or first row (-2)
    bool row_value;
    int32_t b_state;  // 2 when touched ends as 1
  };
  for (const Case& k : {Case{0, 2, true, 2}, Case{1, -2, false, 2}, Case{2, 2, false, 0}}) {
    // A; B at index 1 is the candidate in hand; D at index 2 comes after it.
    const uint32_t a = grid(0, 0, 1), b = grid(0, k.dy, 2), d = grid(-2, 0, 4);
    table({a, b, d});
    set(a + GridSurface::kEdgeShareState, 2);
    const uint32_t sp = g.c.esp - 0x100;
    g.words(sp, {0x11, 0x22, 0x33, 0x44, 7, 7, 7, 7, 7, 1, 16, 0xEFFFFFF0, 1, a});
    g.c.esp = sp;
    g.c.edi = a;
    g.c.esi = b;
    g.c.ebp = k.ebp;
    dispatch_indirect(g.c, kShareGridEdgeErrorsRowsEntry);
    EXPECT_EQ(g.c.esp, sp + 48);
    EXPECT_EQ(g.c.edi, 0x11u);
    EXPECT_EQ(g.c.esi, 0x22u);
    EXPECT_EQ(g.c.ebp, 0x33u);
    EXPECT_EQ(g.c.ebx, 0x44u);
    g.c.esp = sp + 0x100;
    EXPECT_EQ(column_error(b, 1), k.row_value ? 1101u : 2101u) << k.ebp;
    EXPECT_EQ(state(b), k.b_state) << k.ebp;
    EXPECT_EQ(row_error(d, 1), 1201u) << k.ebp;  // the candidates after j still follow
  }
}

}  // namespace
}  // namespace recomp::engine::testing::world_surface_tests
