// Edge errors shared between patch grids of one level-of-detail group: where an interior point of
// one grid's border lies on another's border, the other takes the first's error value for that
// column or row, so the two tessellate their common edge alike. A grid that took any value passes
// its own on in turn.
#include <cmath>
#include <cstdint>

#include "engine/renderer/world/surfaces_internal.h"
#include "modules/framework/module.h"

namespace recomp::engine::world_surfaces {

namespace {

uint32_t grid_point(uint32_t grid, int32_t index) {
  return grid + GridSurface::kPoints + DrawVertex::kSize * static_cast<uint32_t>(index);
}
int32_t grid_int(CpuContext& c, uint32_t grid, uint32_t field) { return static_cast<int32_t>(r32(c, grid + field)); }

// Within the tolerance on every axis; a difference that is not a number is not greater.
bool same_point(CpuContext& c, uint32_t a, uint32_t b) {
  const double tolerance = load<double>(c, kGridPointTolerance);
  for (uint32_t k = 0; k < 3; ++k) {
    const double d = ldf(c, a + 4 * k) - ldf(c, b + 4 * k);
    if (std::fabs(d) > tolerance) return false;
  }
  return true;
}

// Exact equality, a comparison with a value that is not a number counting as equal.
bool floats_differ(double a, double b) {
  const x87::Order o = x87::cmp(a, b);
  return o != x87::Order::Equal && o != x87::Order::Unordered;
}
bool same_group(CpuContext& c, uint32_t a, uint32_t b) {
  if (floats_differ(ldf(c, a + GridSurface::kLodGroupRadius), ldf(c, b + GridSurface::kLodGroupRadius))) return false;
  for (uint32_t k = 0; k < 3; ++k)
    if (floats_differ(ldf(c, a + GridSurface::kLodGroupCentre + 4 * k), ldf(c, b + GridSurface::kLodGroupCentre + 4 * k)))
      return false;
  return true;
}

bool row_merged(CpuContext& c, uint32_t grid, int32_t first) {
  return call_c<int32_t, kGridRowHasMergedPoints>(c, grid, first) == 1;
}
bool column_merged(CpuContext& c, uint32_t grid, int32_t first) {
  return call_c<int32_t, kGridColumnHasMergedPoints>(c, grid, first) == 1;
}

// One border point of the first grid offered to the second's border rows (its column errors)
// and border columns (its row errors); whether a value was written.
bool offer_point(CpuContext& c, uint32_t grid, uint32_t point, uint32_t value) {
  const int32_t width = grid_int(c, grid, GridSurface::kWidth), height = grid_int(c, grid, GridSurface::kHeight);
  bool touched = false;
  for (int32_t m = 0; m < 2; ++m) {
    const int32_t offset = m == 0 ? 0 : (height - 1) * width;
    if (row_merged(c, grid, offset)) continue;
    for (int32_t l = 1; l < width - 1; ++l)
      if (same_point(c, point, grid_point(grid, offset + l))) {
        w32(c, r32(c, grid + GridSurface::kColumnErrors) + 4 * static_cast<uint32_t>(l), value);
        touched = true;
      }
  }
  for (int32_t m = 0; m < 2; ++m) {
    const int32_t offset = m == 0 ? 0 : width - 1;
    if (column_merged(c, grid, offset)) continue;
    for (int32_t l = 1; l < height - 1; ++l)
      if (same_point(c, point, grid_point(grid, l * width + offset))) {
        w32(c, r32(c, grid + GridSurface::kRowErrors) + 4 * static_cast<uint32_t>(l), value);
        touched = true;
      }
  }
  return touched;
}

// The passes over the first grid's border rows (from `pass` on) and columns against one
// candidate; a candidate that took a value shares its own from the same start.
void share_with(CpuContext& c, int32_t start, uint32_t grid1, uint32_t grid2, int32_t pass, int32_t touched) {
  const int32_t width = grid_int(c, grid1, GridSurface::kWidth), height = grid_int(c, grid1, GridSurface::kHeight);
  for (int32_t n = pass; n < 2; ++n) {
    const int32_t offset = n == 0 ? 0 : (height - 1) * width;
    if (row_merged(c, grid1, offset)) continue;
    for (int32_t k = 1; k < width - 1; ++k) {
      const uint32_t value = r32(c, r32(c, grid1 + GridSurface::kColumnErrors) + 4 * static_cast<uint32_t>(k));
      if (offer_point(c, grid2, grid_point(grid1, offset + k), value)) touched = 1;
    }
  }
  for (int32_t n = 0; n < 2; ++n) {
    const int32_t offset = n == 0 ? 0 : width - 1;
    if (column_merged(c, grid1, offset)) continue;
    for (int32_t k = 1; k < height - 1; ++k) {
      const uint32_t value = r32(c, r32(c, grid1 + GridSurface::kRowErrors) + 4 * static_cast<uint32_t>(k));
      if (offer_point(c, grid2, grid_point(grid1, k * width + offset), value)) touched = 1;
    }
  }
  if (touched == 1) {
    w32(c, grid2 + GridSurface::kEdgeShareState, 2);
    call_c<void, kShareGridEdgeErrors>(c, start, grid2);
  }
}

// Candidates from table index j on; the count and the table are read afresh each step.
void share_from(CpuContext& c, int32_t start, uint32_t grid1, int32_t j) {
  for (; j < world_int(c, WorldRecord::kSurfaceCount); ++j) {
    const uint32_t grid2 = r32(c, world_word(c, WorldRecord::kSurfaces) +
                                      SurfaceTableEntry::kSize * static_cast<uint32_t>(j) + SurfaceTableEntry::kData);
    if (r32(c, grid2 + GridSurface::kKind) != surface_kind::kGrid) continue;
    if (grid_int(c, grid2, GridSurface::kEdgeShareState) == 2) continue;
    if (!same_group(c, grid1, grid2)) continue;
    share_with(c, start, grid1, grid2, 0, 0);
  }
}

// The routine's frame: four saved registers, then its locals, the return address and the two
// arguments.
constexpr uint32_t kFrameLocals = 44;
constexpr uint32_t kFrameCandidate = 36;  // j
constexpr uint32_t kFrameStart = 48;      // the start argument

}  // namespace

int32_t GridRowHasMergedPoints(CpuContext& c, uint32_t grid, int32_t first) {
  const int32_t width = grid_int(c, grid, GridSurface::kWidth);
  for (int32_t i = 1; i <= width - 2; ++i)
    for (int32_t j = i + 1; j <= width - 2; ++j)
      if (same_point(c, grid_point(grid, first + i), grid_point(grid, first + j))) return 1;
  return 0;
}

int32_t GridColumnHasMergedPoints(CpuContext& c, uint32_t grid, int32_t first) {
  const int32_t width = grid_int(c, grid, GridSurface::kWidth), height = grid_int(c, grid, GridSurface::kHeight);
  for (int32_t i = 1; i <= height - 2; ++i)
    for (int32_t j = i + 1; j <= height - 2; ++j)
      if (same_point(c, grid_point(grid, first + i * width), grid_point(grid, first + j * width))) return 1;
  return 0;
}

void ShareGridEdgeErrors(CpuContext& c, int32_t start, uint32_t grid) {
  Local frame(c, kFrameLocals);  // the guest frame's depth, so deep chains use the stack alike
  if (start >= world_int(c, WorldRecord::kSurfaceCount)) return;
  share_from(c, start, grid, start);
}

// Entered at the row passes of one candidate with the routine's frame in place: EDI the first
// grid, ESI the candidate, EBP the value of both the touched flag and the pass counter. It runs
// the rest of the routine and returns through the frame's epilogue.
void ShareGridEdgeErrorsFromRows(CpuContext& c) {
  const uint32_t sp = c.esp;
  const int32_t start = static_cast<int32_t>(r32(c, sp + kFrameStart));
  const int32_t j = static_cast<int32_t>(r32(c, sp + kFrameCandidate));
  const int32_t pass = static_cast<int32_t>(c.ebp);
  const uint32_t grid1 = c.edi, grid2 = c.esi;
  share_with(c, start, grid1, grid2, pass, pass);
  share_from(c, start, grid1, j + 1);
  c.edi = r32(c, sp);
  c.esi = r32(c, sp + 4);
  c.ebp = r32(c, sp + 8);
  c.ebx = r32(c, sp + 12);
  c.esp = sp + kFrameLocals;
  ret(c);
}

}  // namespace recomp::engine::world_surfaces
