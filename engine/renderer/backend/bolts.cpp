// Bolts of effect textures: a segment bent at random, recursively, and one-pixel lines clipped
// to the picture.
#include <cmath>
#include <cstdint>

#include "engine/renderer/backend/effect_common.h"
#include "engine/renderer/backend/effects.h"
#include "engine/services.h"

namespace recomp::engine {

namespace effect {
namespace {

// Outcode of a point: 1 below the last row, 2 above the first; 4 right of the last column, 8 left.
int32_t outcode(int32_t x, int32_t y, int32_t xmax, int32_t ymax) {
  int32_t code = y > ymax ? 1 : (y < 0 ? 2 : 0);
  code |= x > xmax ? 4 : (x < 0 ? 8 : 0);
  return code;
}

__extension__ using Wide = __int128;

bool fits(Wide v) { return v >= INT32_MIN && v <= INT32_MAX; }

// a0 + (a1 - a0) * (edge - b0) / (b1 - b0), the point where a line meets an edge. The guest code
// computes it in 32 bits; far outside the picture the product wraps, the clipped point lands
// anywhere and the clipping may never settle (or divide INT_MIN by -1). The exact value is the
// same wherever nothing wraps.
int32_t meet_edge(int32_t a0, int32_t a1, int32_t b0, int32_t b1, int32_t edge) {
  const Wide da = Wide{a1} - a0, db = Wide{b1} - b0, de = Wide{edge} - b0, product = da * de;
  if (!fits(da) || !fits(db) || !fits(de) || !fits(product))
    note_mended("DrawClippedLine", "a clipping product that would wrap is computed exactly");
  return static_cast<int32_t>(a0 + product / db);
}

void plot(CpuContext& c, uint32_t pixels, int32_t width, int32_t x, int32_t y, uint32_t color) {
  w32(c, pixels + 4 * static_cast<uint32_t>(y * width + x), color);
}

}  // namespace

void DrawClippedLine(CpuContext& c, uint32_t t, Slot<12> from, Slot<12> to, uint32_t color) {
  int32_t x0 = ftol(c, ldf(c, from.address)), y0 = ftol(c, ldf(c, from.address + 4));
  int32_t x1 = ftol(c, ldf(c, to.address)), y1 = ftol(c, ldf(c, to.address + 4));
  const auto width = static_cast<int32_t>(r32(c, t + EffectTexture::kWidth));
  const int32_t xmax = width - 1;
  const int32_t ymax = static_cast<int32_t>(r32(c, t + EffectTexture::kHeight)) - 1;
  int32_t code0 = outcode(x0, y0, xmax, ymax), code1 = outcode(x1, y1, xmax, ymax);
  while ((code0 | code1) != 0) {
    if ((code0 & code1) != 0) return;
    const int32_t out = code0 != 0 ? code0 : code1;
    int32_t x, y;
    if (out & 1) {
      x = meet_edge(x0, x1, y0, y1, ymax), y = ymax;
    } else if (out & 2) {
      x = meet_edge(x0, x1, y0, y1, 0), y = 0;
    } else if (out & 4) {
      y = meet_edge(y0, y1, x0, x1, xmax), x = xmax;
    } else {
      y = meet_edge(y0, y1, x0, x1, 0), x = 0;
    }
    if (out == code0) {
      x0 = x, y0 = y, code0 = outcode(x0, y0, xmax, ymax);
    } else {
      x1 = x, y1 = y, code1 = outcode(x1, y1, xmax, ymax);
    }
  }

  const uint32_t pixels = r32(c, t + EffectTexture::kPixels);
  const int32_t dx = x1 - x0, dy = y1 - y0;
  const int32_t ax = 2 * (dx < 0 ? -dx : dx), ay = 2 * (dy < 0 ? -dy : dy);
  const int32_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  int32_t x = x0, y = y0;
  if (ax > ay) {
    for (int32_t e = ay - (ax >> 1);; x += sx, e += ay) {
      plot(c, pixels, width, x, y, color);
      if (x == x1) return;
      if (e >= 0) y += sy, e -= ax;
    }
  }
  for (int32_t e = ax - (ay >> 1);; y += sy, e += ax) {
    plot(c, pixels, width, x, y, color);
    if (y == y1) return;
    if (e >= 0) x += sx, e -= ay;
  }
}

void DrawBoltSegment(CpuContext& c, uint32_t t, Slot<12> start_arg, Slot<12> end_arg, uint32_t color, float deviation,
                     int32_t depth, int32_t limit) {
  // A negative limit is never met and a large one doubles the work per level.
  if (limit < 0 || limit > kMaxBoltDepth) {
    note_mended("DrawBoltSegment", "the depth limit is held to 0..16");
    limit = limit < 0 ? 0 : kMaxBoltDepth;
  }
  if (depth < 0 || depth > limit) {
    note_mended("DrawBoltSegment", "a depth outside 0..limit ends at once");
    depth = limit;
  }
  Vec3 start = load_vec(c, start_arg.address);
  const Vec3 end = load_vec(c, end_arg.address);
  const double k = ldf(c, kHalf), zero = ldf(c, kFloatZero), one = ldf(c, kFloatOne);
  const double turn_scale = ldf(c, kRandScale), to_radians = load<double>(c, kDegreesToRadians);
  while (depth != limit) {
    ++depth;
    const double dx = end.x - start.x, dy = end.y - start.y, dz = end.z - start.z;
    const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double step = len * k;
    double ux = dx, uy = dy;
    if (len != zero) ux = dx * one / len, uy = dy * one / len;
    const double d = deviation;
    const double turn = -d + (d - -d) * Crt::rand(c) * turn_scale;
    const double r = turn * to_radians;
    const Vec3 mid{start.x + step * (ux * std::cos(r) - uy * std::sin(r)),
                   start.y + step * (ux * std::sin(r) + uy * std::cos(r)), start.z};
    call_this<void, kDrawBoltSegment>(c, t, vec_arg(start), vec_arg(mid), color, deviation, depth, limit);
    start = {as_float(mid.x), as_float(mid.y), as_float(mid.z)};
  }
  const double offset = load<double>(c, kPixelOffset);
  call_this<void, kDrawClippedLine>(c, t, vec_arg({start.x + offset, start.y + offset, start.z}),
                                    vec_arg({end.x + offset, end.y + offset, end.z}), color);
}

}  // namespace effect
}  // namespace recomp::engine
