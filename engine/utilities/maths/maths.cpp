#include "engine/utilities/maths/maths.h"

#include <bit>
#include <cmath>
#include <cstdio>

#include "engine/data/supplied.h"
#include "engine/services.h"
#include "modules/framework/math.h"
#include "runtime/src/cpu/guest.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine {
namespace {

using Order = x87::Order;

// The engine's shared routines, called as the engine's code calls them.
inline constexpr DispatchEntry kMagnitude = fw::kVec3Magnitude<EngineFw>;
inline constexpr DispatchEntry kMakeUnit = fw::kVec3MakeUnit<EngineFw>;
inline constexpr DispatchEntry kCross = fw::kVec3Cross<EngineFw>;

double single(double x) { return static_cast<double>(static_cast<float>(x)); }
bool sign_bit(double x) { return std::signbit(static_cast<float>(x)); }

// A corner component's guest float, by axis.
double at(const CpuContext& c, uint32_t v, uint32_t i) { return ldf(c, v + 4 * i); }

struct Sums {
  double high, low;
};

// One case of ClassifyBoxToPlane: for a negative normal component the high corner takes mins.
template <uint32_t Bits>
Sums corner_sums(const CpuContext& c, uint32_t mins, uint32_t maxs, const double (&n)[3]) {
  constexpr bool nx = (Bits & 1) != 0, ny = (Bits & 2) != 0, nz = (Bits & 4) != 0;
  const double high = (n[0] * at(c, nx ? mins : maxs, 0) + n[1] * at(c, ny ? mins : maxs, 1)) +
                      n[2] * at(c, nz ? mins : maxs, 2);
  const double low = (n[0] * at(c, nx ? maxs : mins, 0) + n[1] * at(c, ny ? maxs : mins, 1)) +
                     n[2] * at(c, nz ? maxs : mins, 2);
  return {high, low};
}

// A field of the packed box: the C runtime's truncation (its low word, as EAX holds it), clamped.
uint32_t box_field(const CpuContext& c, double value, int32_t limit) {
  const auto v = static_cast<int32_t>(x87_truncate_to_int64(c, value));
  return static_cast<uint32_t>(v < 0 ? 0 : (v >= limit ? limit - 1 : v));
}

}  // namespace

void Vec3Negate(CpuContext& c, uint32_t v) {
  for (uint32_t i = 0; i < 3; ++i) stf(c, v + 4 * i, -at(c, v, i));
}

// Per axis the larger magnitude of the two corners (maxs on a tie), as a float.
double RadiusFromBounds(CpuContext& c, uint32_t mins, uint32_t maxs) {
  Local corner(c, 12);
  for (uint32_t i = 0; i < 3; ++i) {
    const double low = std::fabs(at(c, mins, i)), high = std::fabs(at(c, maxs, i));
    const Order o = x87::cmp(low, high);
    stf(c, corner.address() + 4 * i, o == Order::Less || o == Order::Equal ? high : low);
  }
  return call_c<double, kMagnitude>(c, corner.address());
}

// A NaN component counts as negative, as the comparison's flags make it; -0.0 does not.
void ComputePlaneSignMask(CpuContext& c, uint32_t plane) {
  uint8_t bits = 0;
  for (uint32_t i = 0; i < 3; ++i) {
    const Order o = x87::cmp(at(c, plane + Plane::kNormal, i), 0.0);
    if (o == Order::Less || o == Order::Unordered) bits |= static_cast<uint8_t>(1u << i);
  }
  w8(c, plane + Plane::kSignBits, bits);
}

// The engine fills a table of eight case routines on its first call and jumps through it by the
// sign bits; the routines have no addresses, so a switch stands for the table.
int32_t ClassifyBoxToPlane(CpuContext& c, uint32_t mins, uint32_t maxs, uint32_t plane) {
  const double n[3] = {at(c, plane, 0), at(c, plane, 1), at(c, plane, 2)};
  uint32_t bits = r8(c, plane + Plane::kSignBits);
  // Sign bits beyond 7 would index past the table; no plane the engine prepares has them.
  if (bits > 7) {
    char what[48];
    std::snprintf(what, sizeof what, "sign bits %u masked to %u", bits, bits & 7);
    note_mended("ClassifyBoxToPlane", what);
    bits &= 7;
  }
  Sums s{};
  switch (bits) {
    case 0: s = corner_sums<0>(c, mins, maxs, n); break;
    case 1: s = corner_sums<1>(c, mins, maxs, n); break;
    case 2: s = corner_sums<2>(c, mins, maxs, n); break;
    case 3: s = corner_sums<3>(c, mins, maxs, n); break;
    case 4: s = corner_sums<4>(c, mins, maxs, n); break;
    case 5: s = corner_sums<5>(c, mins, maxs, n); break;
    case 6: s = corner_sums<6>(c, mins, maxs, n); break;
    default: s = corner_sums<7>(c, mins, maxs, n); break;
  }
  // Touching counts as front; a NaN distance is behind.
  const double dist = ldf(c, plane + Plane::kDist);
  const Order high = x87::cmp(s.high, dist), low = x87::cmp(s.low, dist);
  int32_t side = 0;
  if (high == Order::Greater || high == Order::Equal) side |= kBoxFront;
  if (low == Order::Less || low == Order::Unordered) side |= kBoxBehind;
  return side;
}

void ClassifyPlaneNormal(CpuContext& c, uint32_t normal) {
  uint32_t type = 3;
  for (uint32_t i = 0; i < 3; ++i) {
    if (x87::cmp(at(c, normal, i), 1.0) == Order::Equal) {
      type = i;
      break;
    }
  }
  c.eax = (c.eax & ~0xFFu) | type;
}

// No zero test: a zero vector stays zero, scaled by a large finite factor.
void Vec3MakeUnitFast(CpuContext& c, uint32_t v) {
  const double x = at(c, v, 0), y = at(c, v, 1), z = at(c, v, 2);
  const auto squared = static_cast<float>((x * x + y * y) + z * z);
  const double s = call_c<double, kFastInverseSquareRoot>(c, squared);
  stf(c, v, x * s);
  stf(c, v + 4, y * s);
  stf(c, v + 8, z * s);
}

// The bit-pattern estimate and one Newton step, in this grouping.
double FastInverseSquareRoot(CpuContext&, float x) {
  const double y = static_cast<double>(std::bit_cast<float>(0x5F3759DFu - (std::bit_cast<uint32_t>(x) >> 1)));
  return y * 1.5 - ((static_cast<double>(x) * 0.5) * y) * (y * y);
}

// The largest component without branches: each difference, held as a float, is dropped to 0
// when its sign bit is set.
double Vec3NormalizeByLargest(CpuContext& c, uint32_t v, uint32_t out) {
  const double x = at(c, v, 0), y = at(c, v, 1), z = at(c, v, 2);
  double t = single(x - y);
  if (sign_bit(t)) t = 0;
  t = single((t + y) - z);
  if (sign_bit(t)) t = 0;
  const double largest = t + z;
  const Order o = x87::cmp(largest, 0.0);
  if (o == Order::Equal || o == Order::Unordered) {
    for (uint32_t i = 0; i < 3; ++i) w32(c, out + 4 * i, 0);
  } else {
    const double s = 1.0 / largest;
    stf(c, out, x * s);
    stf(c, out + 4, y * s);
    stf(c, out + 8, z * s);
  }
  return largest;
}

// Half-widths x and y, bottom and top, in the order the engine converts them. Values beyond
// 32 bits keep the truncation's low word, as the engine's conversion does.
uint32_t PackBoxExtents(CpuContext& c, uint32_t mins, uint32_t maxs) {
  const uint32_t x = box_field(c, at(c, maxs, 0), 512);
  const uint32_t y = box_field(c, at(c, maxs, 1), 256);
  const uint32_t bottom = box_field(c, at(c, mins, 2) + ldf(c, supplied(c, Supplied::BoxBottomOffset)), 32);
  const uint32_t top = box_field(c, at(c, maxs, 2), 512);
  return top << 22 | bottom << 17 | y << 9 | x;
}

// The normal is e2 x e1, so the points run clockwise seen from its side. A zero length (three
// points on one line) leaves dist alone; a NaN length goes on, as the comparison lets it.
int32_t PlaneFromPoints(CpuContext& c, uint32_t plane, uint32_t a, uint32_t b, uint32_t p) {
  Local edges(c, 24);
  const uint32_t e1 = edges.address(), e2 = e1 + 12;
  for (uint32_t i = 0; i < 3; ++i) {
    stf(c, e1 + 4 * i, at(c, b, i) - at(c, a, i));
    stf(c, e2 + 4 * i, at(c, p, i) - at(c, a, i));
  }
  call_c<void, kCross>(c, e2, e1, plane + Plane::kNormal);
  const double length = call_c<double, kMakeUnit>(c, plane + Plane::kNormal);
  if (x87::cmp(length, 0.0) == Order::Equal) return 0;
  stf(c, plane + Plane::kDist,
      (at(c, a, 2) * at(c, plane, 2) + at(c, a, 1) * at(c, plane, 1)) + at(c, a, 0) * at(c, plane, 0));
  return 1;
}

// Each element is stored before the next reads its inputs.
void Mat3TransposeApplyToVec3(CpuContext& c, uint32_t v, uint32_t m, uint32_t out) {
  const auto e = [&](uint32_t row, uint32_t column) { return ldf(c, m + 12 * row + 4 * column); };
  stf(c, out, (at(c, v, 1) * e(0, 1) + at(c, v, 2) * e(0, 2)) + at(c, v, 0) * e(0, 0));
  for (uint32_t i = 1; i < 3; ++i)
    stf(c, out + 4 * i, (at(c, v, 0) * e(i, 0) + at(c, v, 1) * e(i, 1)) + at(c, v, 2) * e(i, 2));
}

// right starts as forward's components turned round, loses its part along forward and is made
// unit; up = right x forward. A forward along (1, 1, -1) leaves nothing perpendicular.
void MakeOrthonormalBasis(CpuContext& c, uint32_t forward, uint32_t right, uint32_t up) {
  const double fx = at(c, forward, 0), fy = at(c, forward, 1), fz = at(c, forward, 2);
  stf(c, right, fz);
  stf(c, right + 4, -fx);
  stf(c, right + 8, fy);
  const double d = (fx * at(c, right, 0) + fz * at(c, right, 2)) + at(c, right, 1) * fy;
  stf(c, right, at(c, right, 0) - d * fx);
  stf(c, right + 4, at(c, right, 1) - d * fy);
  stf(c, right + 8, at(c, right, 2) - d * fz);
  call_c<double, kMakeUnit>(c, right);
  call_c<void, kCross>(c, right, forward, up);
}

std::vector<DispatchEntry> maths_entries() {
  return {kComputePlaneSignMask, kClassifyBoxToPlane, kRadiusFromBounds, kVec3Negate, kClassifyPlaneNormal};
}

}  // namespace recomp::engine
