// A polygon swept along a projection into the world comes back as the fragments of the faces and
// patch grids it covers, each fragment clipped to the prism of the polygon's edges and two caps.
#include "engine/framework/profile.h"
#include "engine/renderer/world/walk.h"
#include "engine/renderer/world/walk_internal.h"
#include "engine/utilities/maths/maths.h"
#include "engine/services.h"
#include "modules/framework/math.h"

namespace recomp::engine {

namespace {

using namespace walk;

constexpr int32_t kMostPlanes = kMostProjectedPoints + 2;
constexpr int32_t kSetPoints = 64;
constexpr uint32_t kSetBytes = 12 * kSetPoints;  // one point set
constexpr int32_t kDroppedAtPoints = 62;          // a polygon this large meets no further plane

enum Side : uint8_t { kFront, kBack, kOn };

// The call's working storage on the guest stack.
struct ProjectionFrame {
  static constexpr uint32_t kDirection = 0;
  static constexpr uint32_t kMins = 12;
  static constexpr uint32_t kMaxs = 24;
  static constexpr uint32_t kScratchA = 36;
  static constexpr uint32_t kScratchB = 48;
  static constexpr uint32_t kScratchC = 60;
  static constexpr uint32_t kSurfaceCount = 72;
  static constexpr uint32_t kPointsReturned = 76;
  static constexpr uint32_t kFragmentsReturned = 80;
  static constexpr uint32_t kNormals = 84;
  static constexpr uint32_t kDistances = kNormals + 12 * kMostPlanes;
  static constexpr uint32_t kSurfaces = kDistances + 4 * kMostPlanes;
  static constexpr uint32_t kSets = kSurfaces + 4 * kMostProjectedSurfaces;
  static constexpr uint32_t kSize = kSets + 2 * kSetBytes;
};

double dot3(const CpuContext& c, uint32_t a, uint32_t b) {
  return ldf(c, a) * ldf(c, b) + ldf(c, a + 4) * ldf(c, b + 4) + ldf(c, a + 8) * ldf(c, b + 8);
}
void copy3(CpuContext& c, uint32_t to, uint32_t from) {
  for (uint32_t k = 0; k < 12; k += 4) w32(c, to + k, r32(c, from + k));
}
void subtract(CpuContext& c, uint32_t out, uint32_t a, uint32_t b) {
  for (uint32_t k = 0; k < 12; k += 4) stf(c, out + k, ldf(c, a + k) - ldf(c, b + k));
}
void extend(CpuContext& c, uint32_t point, uint32_t mins, uint32_t maxs) {
  call_c<void, fw::kExtendBoundsByPoint<EngineFw>>(c, point, mins, maxs);
}
void make_unit(CpuContext& c, uint32_t v) { call_c<double, fw::kVec3MakeUnit<EngineFw>>(c, v); }

}  // namespace

void ClipPolygonToFragment(CpuContext& c, int32_t count, uint32_t sets, int32_t plane_count, uint32_t normals,
                           uint32_t distances, int32_t point_capacity, uint32_t point_buffer, int32_t,
                           uint32_t fragments, uint32_t points_returned, uint32_t fragments_returned, uint32_t,
                           uint32_t) {
  uint32_t current = sets, other = sets + kSetBytes;
  int32_t n = count;
  for (int32_t i = 0; i < plane_count; ++i) {
    const uint32_t in = current, out = other;
    int32_t made = 0;
    if (n < kDroppedAtPoints) {
      const uint32_t normal = normals + 12 * static_cast<uint32_t>(i);
      const double distance = ldf(c, distances + 4 * static_cast<uint32_t>(i));
      Side side[kDroppedAtPoints + 1];
      double d[kDroppedAtPoints + 1];
      int32_t fronts = 0, backs = 0;
      for (int32_t j = 0; j < n; ++j) {
        const uint32_t p = in + 12 * static_cast<uint32_t>(j);
        const double dist = ldf(c, p) * ldf(c, normal) + ldf(c, p + 8) * ldf(c, normal + 8) +
                            ldf(c, p + 4) * ldf(c, normal + 4) - distance;
        d[j] = static_cast<float>(dist);
        // The front threshold is the image constant that also bounds the gamma variable.
        side[j] = dist > ldf(c, kFloatHalf) ? kFront : dist < ldf(c, kClipBackThreshold) ? kBack : kOn;
        fronts += side[j] == kFront;
        backs += side[j] == kBack;
      }
      side[n] = side[0];
      d[n] = d[0];
      if (fronts != 0 && backs == 0) {
        for (int32_t j = 0; j < n; ++j) copy3(c, out + 12 * static_cast<uint32_t>(j), in + 12 * static_cast<uint32_t>(j));
        made = n;
      } else if (fronts != 0) {
        bool overflow = false;
        const auto add = [&](auto&& write) {
          // A polygon clipped into more points than a set holds is dropped, not written past the set.
          if (made == kSetPoints) {
            overflow = true;
            return;
          }
          write(out + 12 * static_cast<uint32_t>(made++));
        };
        for (int32_t j = 0; j < n && !overflow; ++j) {
          const uint32_t p = in + 12 * static_cast<uint32_t>(j);
          if (side[j] == kOn) {
            add([&](uint32_t to) { copy3(c, to, p); });
            continue;
          }
          if (side[j] == kFront) add([&](uint32_t to) { copy3(c, to, p); });
          if (side[j + 1] == kOn || side[j + 1] == side[j]) continue;
          const uint32_t q = in + 12 * static_cast<uint32_t>((j + 1) % n);
          const double denominator = d[j] - d[j + 1];
          const double zero = ldf(c, kFloatZero);
          const double t = denominator == zero ? zero : d[j] / denominator;
          add([&](uint32_t to) {
            for (uint32_t k = 0; k < 12; k += 4) stf(c, to + k, ldf(c, p + k) + t * (ldf(c, q + k) - ldf(c, p + k)));
          });
        }
        if (overflow) {
          note_mended("ClipPolygonToFragment", "clipped polygon larger than its point set dropped");
          made = 0;
        }
      }
    }
    current = out;
    other = in;
    n = made;
    if (n == 0) return;
  }
  if (n <= 0) return;
  const int32_t returned = word(c, points_returned);
  if (returned + n > point_capacity) return;
  const int32_t made_fragments = word(c, fragments_returned);
  const uint32_t fragment = fragments + FragmentRecord::kSize * static_cast<uint32_t>(made_fragments);
  w32(c, fragment + FragmentRecord::kFirstPoint, static_cast<uint32_t>(returned));
  w32(c, fragment + FragmentRecord::kPointCount, static_cast<uint32_t>(n));
  for (int32_t j = 0; j < n; ++j)
    copy3(c, point_buffer + 12 * static_cast<uint32_t>(returned + j), current + 12 * static_cast<uint32_t>(j));
  w32(c, points_returned, static_cast<uint32_t>(returned + n));
  w32(c, fragments_returned, static_cast<uint32_t>(made_fragments + 1));
}

int32_t ProjectPolygonOntoWorld(CpuContext& c, int32_t count, uint32_t points, uint32_t projection,
                                int32_t point_capacity, uint32_t point_buffer, int32_t fragment_capacity,
                                uint32_t fragments) {
  const uint32_t world = r32(c, kWorldPointer);
  if (count <= 0 || fragment_capacity <= 0 || world == 0) {
    // The guest reads the points, the buffers and the tree unchecked; such a call has nothing to give.
    note_mended("ProjectPolygonOntoWorld", "no points, no fragment room or no world: nothing projected");
    return 0;
  }
  using F = ProjectionFrame;
  Local frame(c, F::kSize);
  const uint32_t at = frame.address();
  const uint32_t dir = at + F::kDirection, mins = at + F::kMins, maxs = at + F::kMaxs;
  const uint32_t a = at + F::kScratchA, b = at + F::kScratchB, e = at + F::kScratchC;
  const uint32_t normals = at + F::kNormals, distances = at + F::kDistances, sets = at + F::kSets;

  w32(c, kViewCounter, r32(c, kViewCounter) + 1);
  call_c<double, fw::kVec3UnitInto<EngineFw>>(c, projection, dir);
  call_c<void, fw::kResetBounds<EngineFw>>(c, mins, maxs);
  const double reach = ldf(c, kLodScaleMaximum);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t p = points + 12 * static_cast<uint32_t>(i);
    extend(c, p, mins, maxs);
    for (uint32_t k = 0; k < 12; k += 4) stf(c, a + k, ldf(c, p + k) + ldf(c, projection + k));
    extend(c, a, mins, maxs);
    for (uint32_t k = 0; k < 12; k += 4) stf(c, a + k, ldf(c, p + k) - ldf(c, dir + k) * reach);
    extend(c, a, mins, maxs);
  }
  const int32_t n = count > kMostProjectedPoints ? kMostProjectedPoints : count;
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t p = points + 12 * static_cast<uint32_t>(i);
    const uint32_t next = points + 12 * static_cast<uint32_t>((i + 1) % n);
    const uint32_t normal = normals + 12 * static_cast<uint32_t>(i);
    subtract(c, a, next, p);
    for (uint32_t k = 0; k < 12; k += 4) stf(c, b + k, ldf(c, p + k) + ldf(c, projection + k));
    subtract(c, b, p, b);
    call_c<void, fw::kVec3Cross<EngineFw>>(c, a, b, normal);
    make_unit(c, normal);
    stf(c, distances + 4 * static_cast<uint32_t>(i), dot3(c, normal, p));
  }
  const uint32_t near_cap = normals + 12 * static_cast<uint32_t>(n), far_cap = near_cap + 12;
  copy3(c, near_cap, dir);
  // The near cap lies the image constant that also counts the alpha ramp's rows before point 0.
  stf(c, distances + 4 * static_cast<uint32_t>(n), dot3(c, dir, points) - ldf(c, kRampRows));
  copy3(c, far_cap, dir);
  call_c<void, kVec3Negate>(c, far_cap);
  stf(c, distances + 4 * static_cast<uint32_t>(n + 1), dot3(c, far_cap, points) - reach);
  const int32_t planes = n + 2;

  w32(c, at + F::kSurfaceCount, 0);
  call_c<void, kCollectSurfacesInBox>(c, r32(c, world + WorldRecord::kNodes), mins, maxs, at + F::kSurfaces,
                                      kMostProjectedSurfaces, at + F::kSurfaceCount, dir);
  w32(c, at + F::kPointsReturned, 0);
  w32(c, at + F::kFragmentsReturned, 0);
  // One triangle in set 0, clipped; true once the fragment room is full.
  const auto clip = [&](uint32_t p0, uint32_t p1, uint32_t p2) {
    copy3(c, sets, p0);
    copy3(c, sets + 12, p1);
    copy3(c, sets + 24, p2);
    call_c<void, kClipPolygonToFragment>(c, 3, sets, planes, normals, distances, point_capacity, point_buffer,
                                         fragment_capacity, fragments, at + F::kPointsReturned,
                                         at + F::kFragmentsReturned, mins, maxs);
    return word(c, at + F::kFragmentsReturned) == fragment_capacity;
  };

  const int32_t surfaces = word(c, at + F::kSurfaceCount);
  for (int32_t s = 0; s < surfaces; ++s) {
    const uint32_t d = r32(c, at + F::kSurfaces + 4 * static_cast<uint32_t>(s));
    const uint32_t kind = r32(c, d);
    if (kind == surface_kind::kGrid) {
      const int32_t width = word(c, d + GridSurface::kWidth), height = word(c, d + GridSurface::kHeight);
      const auto point = [&](int32_t row, int32_t column) {
        return d + GridSurface::kPoints + DrawVertex::kSize * static_cast<uint32_t>(row * width + column);
      };
      const auto facing = [&](uint32_t p0, uint32_t p1, uint32_t p2) {
        subtract(c, a, p0, p1);
        subtract(c, b, p2, p1);
        call_c<void, fw::kVec3Cross<EngineFw>>(c, a, b, e);
        make_unit(c, e);
        return dot3(c, e, dir);
      };
      for (int32_t m = 0; m < height - 1; ++m) {
        for (int32_t k = 0; k < width - 1; ++k) {
          const uint32_t p0 = point(m, k), p1 = point(m + 1, k), p2 = point(m, k + 1);
          if (facing(p0, p1, p2) < ldd(c, kGridTriangleAFacing) && clip(p0, p1, p2)) return fragment_capacity;
          const uint32_t q0 = point(m, k + 1), q1 = point(m + 1, k), q2 = point(m + 1, k + 1);
          if (facing(q0, q1, q2) < ldd(c, kGridTriangleBFacing) && clip(q0, q1, q2)) return fragment_capacity;
        }
      }
    } else if (kind == surface_kind::kFace) {
      const uint32_t normal = d + FaceSurface::kPlane;
      const double facing = ldf(c, normal + 8) * ldf(c, dir + 8) + ldf(c, normal + 4) * ldf(c, dir + 4) +
                            ldf(c, normal) * ldf(c, dir);
      if (facing > ldd(c, kFaceFacing)) continue;
      const int32_t indexes = word(c, d + FaceSurface::kIndexCount);
      if (indexes % 3 != 0)
        note_mended("ProjectPolygonOntoWorld", "face index count not a multiple of 3: whole triangles only");
      const uint32_t index = d + r32(c, d + FaceSurface::kIndexOffset);
      const auto position = [&](int32_t k) {
        return d + FaceSurface::kPoints + FacePoint::kSize * r32(c, index + 4 * static_cast<uint32_t>(k));
      };
      for (int32_t k = 0; k + 2 < indexes; k += 3)
        if (clip(position(k), position(k + 1), position(k + 2))) return fragment_capacity;
    }
  }
  return word(c, at + F::kFragmentsReturned);
}

}  // namespace recomp::engine
