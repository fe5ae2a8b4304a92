// Orientations, culling, projection, frustum and fog of the view being rendered. Sums run in
// double and are stored as floats; plane tests compare the unrounded sums with the float
// distances.
#include <bit>
#include <cmath>
#include <iterator>

#include "engine/core/variables/console_variable.h"
#include "engine/data/supplied.h"
#include "engine/globals.h"
#include "engine/renderer/entry/entry.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/view/view.h"
#include "engine/services.h"
#include "engine/utilities/maths/maths.h"
#include "engine/utilities/random/random.h"
#include "modules/crt/api.h"
#include "modules/framework/math.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {
namespace {

using Crt = crt::api<crt::EngineCrt>;

inline constexpr uint32_t kGlFogEnd = 0x0B64, kGlFogColor = 0x0B66;

double cv(const CpuContext& c, uint32_t v, uint32_t i) { return ldf(c, v + 4 * i); }
double ldd(const CpuContext& c, uint32_t a) { return std::bit_cast<double>(r64(c, a)); }
double dot(const CpuContext& c, uint32_t a, uint32_t b) {
  return (cv(c, a, 0) * cv(c, b, 0) + cv(c, a, 1) * cv(c, b, 1)) + cv(c, a, 2) * cv(c, b, 2);
}

// A variable's integer or float; a variable not registered reads as 0.
int32_t integer_of(const CpuContext& c, uint32_t cell) {
  const uint32_t v = r32(c, cell);
  return v == 0 ? 0 : static_cast<int32_t>(r32(c, v + ConsoleVariable::kInteger));
}
double float_of(const CpuContext& c, uint32_t cell) {
  const uint32_t v = r32(c, cell);
  return v == 0 ? 0.0 : ldf(c, v + ConsoleVariable::kFloat);
}

// Column-major 4 x 4 product into out (which may be neither input).
void multiply(CpuContext& c, uint32_t a, uint32_t b, uint32_t out) {
  for (uint32_t col = 0; col < 4; ++col)
    for (uint32_t row = 0; row < 4; ++row)
      stf(c, out + 4 * (col * 4 + row),
          ((cv(c, a, row) * cv(c, b, col * 4) + cv(c, a, 4 + row) * cv(c, b, col * 4 + 1)) +
           cv(c, a, 8 + row) * cv(c, b, col * 4 + 2)) +
              cv(c, a, 12 + row) * cv(c, b, col * 4 + 3));
}

// The number of frustum planes the tests use, or 0 when culling answers at once.
int32_t plane_count(const CpuContext& c) {
  return 4 + static_cast<int32_t>(r32(c, kCurrentView + ViewRecord::kExtraPlanes));
}

int32_t sphere_against_view(CpuContext& c, const double (&w)[3], double radius) {
  if (integer_of(c, kNoCullVariable) != 0) return kCullClipped;
  const int32_t n = plane_count(c);
  if (n <= 0) return kCullInside;
  int32_t clipped = kCullInside;
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t p = kCurrentView + ViewRecord::kFrustum + Plane::kSize * static_cast<uint32_t>(i);
    const double d = ((w[0] * cv(c, p, 0) + w[1] * cv(c, p, 1)) + w[2] * cv(c, p, 2)) - ldf(c, p + Plane::kDist);
    if (d < -radius) return kCullOutside;
    if (d <= radius) clipped = kCullClipped;
  }
  return clipped;
}

// A frustum side or the fog plane: the normal is written, the rest follows from it.
void finish_plane(CpuContext& c, uint32_t plane, double dist) {
  stf(c, plane + Plane::kDist, dist);
  w8(c, plane + Plane::kType, 3);
  call_c<void, kComputePlaneSignMask>(c, plane);
}

}  // namespace

uint32_t view_variable_cell(CpuContext& c, ViewVariable v) {
  // Rows of the renderer's variable registration, in ViewVariable's order.
  static constexpr uint32_t kRow[] = {40, 42, 66, 74, 75, 83, 94, 96, 105, 106, 107, 108, 116};
  static_assert(std::size(kRow) == static_cast<size_t>(ViewVariable::Count));
  return renderer_variable_slot(c, kRow[static_cast<uint32_t>(v)]);
}

void SetupWorldOrientation(CpuContext& c) {
  const uint32_t o = kCurrentOrientation, view = kCurrentView + ViewRecord::kView;
  std::memset(guest_span(c, o, Orientation::kSize), 0, Orientation::kSize);
  for (uint32_t i = 0; i < 3; ++i) stf(c, o + Orientation::kAxis + 16 * i, 1.0);
  for (uint32_t i = 0; i < 3; ++i) w32(c, o + Orientation::kViewOrigin + 4 * i, r32(c, view + 4 * i));

  Local viewer(c, 64);
  const uint32_t v = viewer.address();
  for (uint32_t r = 0; r < 3; ++r) {
    const uint32_t axis = view + Orientation::kAxis + 12 * r;
    for (uint32_t k = 0; k < 3; ++k) w32(c, v + 4 * (4 * k + r), r32(c, axis + 4 * k));
    stf(c, v + 4 * (12 + r), -dot(c, axis, view + Orientation::kOrigin));
    w32(c, v + 4 * (4 * r + 3), 0);
  }
  stf(c, v + 60, 1.0);
  multiply(c, supplied(c, Supplied::ViewAxisConversion), v, o + Orientation::kModelMatrix);
  std::memcpy(guest_span(c, kCurrentView + ViewRecord::kWorld, Orientation::kSize), guest_span(c, o, Orientation::kSize),
              Orientation::kSize);
}

void OrientationForEntity(CpuContext& c, uint32_t entity, uint32_t view, uint32_t out) {
  if (r32(c, entity + SceneEntity::kType) != kEntityModel) {
    std::memmove(guest_span(c, out, Orientation::kSize), guest_span(c, view + ViewRecord::kWorld, Orientation::kSize),
                 Orientation::kSize);
    return;
  }
  for (uint32_t i = 0; i < 3; ++i) w32(c, out + Orientation::kOrigin + 4 * i, r32(c, entity + SceneEntity::kOrigin + 4 * i));
  for (uint32_t i = 0; i < 9; ++i) w32(c, out + Orientation::kAxis + 4 * i, r32(c, entity + SceneEntity::kAxis + 4 * i));

  Local local(c, 64 + 12);
  const uint32_t g = local.address(), d = g + 64;
  for (uint32_t col = 0; col < 3; ++col) {
    for (uint32_t k = 0; k < 3; ++k) w32(c, g + 4 * (4 * col + k), r32(c, out + Orientation::kAxis + 12 * col + 4 * k));
    w32(c, g + 4 * (4 * col + 3), 0);
  }
  for (uint32_t k = 0; k < 3; ++k) w32(c, g + 4 * (12 + k), r32(c, out + Orientation::kOrigin + 4 * k));
  stf(c, g + 60, 1.0);
  multiply(c, view + ViewRecord::kWorld + Orientation::kModelMatrix, g, out + Orientation::kModelMatrix);

  for (uint32_t k = 0; k < 3; ++k)
    stf(c, d + 4 * k, cv(c, view + ViewRecord::kView + Orientation::kOrigin, k) - cv(c, out + Orientation::kOrigin, k));
  double s = ldf(c, kFloatOne);
  if (r32(c, entity + SceneEntity::kScaledAxes) != 0) {
    const double length = call_c<double, fw::kVec3Magnitude<EngineFw>>(c, out + Orientation::kAxis);
    s = length == 0.0 ? ldf(c, kFloatZero) : ldf(c, kFloatOne) / length;
  }
  for (uint32_t k = 0; k < 3; ++k)
    stf(c, out + Orientation::kViewOrigin + 4 * k, dot(c, d, out + Orientation::kAxis + 12 * k) * s);
}

int32_t TestOffsetBoxAgainstView(CpuContext& c, uint32_t offset, uint32_t bounds) {
  if (integer_of(c, kNoCullVariable) != 0) return kCullClipped;
  const uint32_t o = kCurrentOrientation;
  float t[8][3];
  for (uint32_t i = 0; i < 8; ++i) {
    const double v[3] = {cv(c, bounds + 12 * (i & 1), 0), cv(c, bounds + 12 * ((i >> 1) & 1), 1),
                         cv(c, bounds + 12 * ((i >> 2) & 1), 2)};
    for (uint32_t k = 0; k < 3; ++k) {
      float w = static_cast<float>(cv(c, o + Orientation::kOrigin, k) + cv(c, offset, k));
      for (uint32_t a = 0; a < 3; ++a)
        w = static_cast<float>(w + v[a] * cv(c, o + Orientation::kAxis + 12 * a, k));
      t[i][k] = w;
    }
  }
  const int32_t n = plane_count(c);
  if (n <= 0) return kCullInside;
  bool any_back = false;
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t p = kCurrentView + ViewRecord::kFrustum + Plane::kSize * static_cast<uint32_t>(i);
    const double nx = cv(c, p, 0), ny = cv(c, p, 1), nz = cv(c, p, 2), dist = ldf(c, p + Plane::kDist);
    bool front = false, back = false;
    for (uint32_t j = 0; j < 8; ++j) {
      const double d = (t[j][0] * nx + t[j][1] * ny) + t[j][2] * nz;
      if (d > dist) {
        front = true;
        if (back) break;
      } else {
        back = true;
      }
    }
    if (!front) return kCullOutside;
    any_back = any_back || back;
  }
  return any_back ? kCullClipped : kCullInside;
}

int32_t TestSurfaceAgainstView(CpuContext& c, uint32_t bounds) {
  return call_c<int32_t, kTestOffsetBoxAgainstView>(c, kZeroVector, bounds);
}

int32_t TestBoundsAgainstView(CpuContext& c, uint32_t centre, float radius) {
  const uint32_t o = kCurrentOrientation;
  double w[3];
  for (uint32_t k = 0; k < 3; ++k)
    w[k] = static_cast<float>(((cv(c, o + Orientation::kOrigin, k) + cv(c, centre, 0) * cv(c, o + Orientation::kAxis, k)) +
                               cv(c, centre, 1) * cv(c, o + Orientation::kAxis + 12, k)) +
                              cv(c, centre, 2) * cv(c, o + Orientation::kAxis + 24, k));
  return sphere_against_view(c, w, radius);
}

int32_t TestSphereAgainstView(CpuContext& c, uint32_t centre, float radius) {
  const double w[3] = {cv(c, centre, 0), cv(c, centre, 1), cv(c, centre, 2)};
  return sphere_against_view(c, w, radius);
}

void TransformPointToClip(CpuContext& c, uint32_t point, uint32_t model, uint32_t projection, uint32_t eye,
                          uint32_t clip) {
  for (uint32_t k = 0; k < 4; ++k)
    stf(c, eye + 4 * k,
        ((cv(c, model, k) * cv(c, point, 0) + cv(c, model, 4 + k) * cv(c, point, 1)) + cv(c, model, 8 + k) * cv(c, point, 2)) +
            cv(c, model, 12 + k));
  for (uint32_t k = 0; k < 4; ++k)
    stf(c, clip + 4 * k,
        ((cv(c, projection, k) * cv(c, eye, 0) + cv(c, projection, 4 + k) * cv(c, eye, 1)) +
         cv(c, projection, 8 + k) * cv(c, eye, 2)) +
            cv(c, projection, 12 + k) * cv(c, eye, 3));
}

void SetupProjectionMatrix(CpuContext& c) {
  const uint32_t view = kCurrentView;
  double far;
  if ((r32(c, kSceneDefinition + SceneDefinition::kFlags) & kSceneNoWorld) != 0) {
    far = 2048.0;
  } else {
    double largest = ldf(c, kFloatZero);
    const uint32_t eye = view + ViewRecord::kView + Orientation::kOrigin;
    for (uint32_t i = 0; i < 8; ++i) {
      double d2 = 0;
      for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t corner = (i >> k & 1) != 0 ? ViewRecord::kVisibleMins : ViewRecord::kVisibleMaxs;
        const double e = cv(c, view + corner, k) - cv(c, eye, k);
        d2 += e * e;
      }
      if (d2 > largest) largest = d2;
    }
    far = std::sqrt(largest);
  }
  stf(c, view + ViewRecord::kFarDistance, far);
  far = ldf(c, view + ViewRecord::kFarDistance);

  const double n = float_of(c, view_variable_cell(c, ViewVariable::NearPlane));
  const double kp = ldd(c, supplied(c, Supplied::ViewProjectionAngle));
  const double ymax = n * std::tan(ldf(c, kSceneDefinition + 20) * kp), ymin = -ymax;
  const double xmax = n * std::tan(ldf(c, kSceneDefinition + 16) * kp), xmin = -xmax;
  const double width = xmax - xmin, height = ymax - ymin, depth = far - n;
  const double cz = ldf(c, supplied(c, Supplied::ViewDepthCoefficient));
  const double p[16] = {2 * n / width, 0, 0, 0, 0, 2 * n / height, 0, 0, (xmax + xmin) / width, (ymax + ymin) / height,
                        -(far + n) / depth, -1, 0, 0, cz * far * n / depth, 0};
  for (uint32_t i = 0; i < 16; ++i) stf(c, view + ViewRecord::kProjection + 4 * i, p[i]);
}

void SetupFrustumAndFog(CpuContext& c) {
  const uint32_t view = kCurrentView, eye = view + ViewRecord::kView;
  const double kh = ldf(c, supplied(c, Supplied::ViewPlaneHalf)), kr = ldd(c, supplied(c, Supplied::ViewPlaneRadians));
  for (uint32_t pair = 0; pair < 2; ++pair) {
    const double angle = kh * ldf(c, view + (pair == 0 ? ViewRecord::kFovX : ViewRecord::kFovY)) * kr;
    const double s = std::sin(angle), co = std::cos(angle);
    const uint32_t side = eye + Orientation::kAxis + 12 * (pair + 1);
    for (uint32_t j = 0; j < 2; ++j) {
      const uint32_t plane = view + ViewRecord::kFrustum + Plane::kSize * (2 * pair + j);
      for (uint32_t k = 0; k < 3; ++k) {
        const double f = s * cv(c, eye + Orientation::kAxis, k), l = co * cv(c, side, k);
        stf(c, plane + 4 * k, j == 0 ? f + l : f - l);
      }
    }
  }
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t plane = view + ViewRecord::kFrustum + Plane::kSize * i;
    finish_plane(c, plane, dot(c, eye + Orientation::kOrigin, plane));
  }
  call_c<void, kSetupViewFog>(c);
}

void TransformPointToCamera(CpuContext& c, uint32_t point, uint32_t surface, uint32_t camera, uint32_t out) {
  float local[3], t[3] = {0, 0, 0};
  for (uint32_t k = 0; k < 3; ++k) local[k] = static_cast<float>(cv(c, point, k) - cv(c, surface, k));
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t axis = surface + Orientation::kAxis + 12 * i;
    const float d = static_cast<float>((local[0] * cv(c, axis, 0) + local[1] * cv(c, axis, 1)) + local[2] * cv(c, axis, 2));
    for (uint32_t k = 0; k < 3; ++k)
      t[k] = static_cast<float>(t[k] + d * cv(c, camera + Orientation::kAxis + 12 * i, k));
  }
  for (uint32_t k = 0; k < 3; ++k) stf(c, out + 4 * k, cv(c, camera, k) + t[k]);
}

void TransformVectorToCamera(CpuContext& c, uint32_t vector, uint32_t surface, uint32_t camera, uint32_t out) {
  for (uint32_t k = 0; k < 3; ++k) w32(c, out + 4 * k, 0);
  for (uint32_t i = 0; i < 3; ++i) {
    const float d = static_cast<float>(dot(c, vector, surface + Orientation::kAxis + 12 * i));
    for (uint32_t k = 0; k < 3; ++k)
      stf(c, out + 4 * k, cv(c, out, k) + d * cv(c, camera + Orientation::kAxis + 12 * i, k));
  }
}

void GetSurfacePlane(CpuContext& c, uint32_t surface, uint32_t plane) {
  const uint32_t kind = surface == 0 ? 0 : r32(c, surface);
  if (kind == surface_kind::kFace) {
    std::memmove(guest_span(c, plane, Plane::kSize), guest_span(c, surface + FaceSurface::kPlane, Plane::kSize), Plane::kSize);
    return;
  }
  if (kind == surface_kind::kTriangles) {
    // Cleared first: collinear points leave the distance unwritten, and 0 goes with the zero normal.
    Local local(c, Plane::kSize);
    std::memset(guest_span(c, local.address(), Plane::kSize), 0, Plane::kSize);
    const uint32_t indexes = r32(c, surface + TriangleSurface::kIndexes);
    const uint32_t vertexes = r32(c, surface + TriangleSurface::kVertexes);
    uint32_t v[3];
    for (uint32_t i = 0; i < 3; ++i) v[i] = vertexes + DrawVertex::kSize * r32(c, indexes + 4 * i);
    if (call_c<int32_t, kPlaneFromPoints>(c, local.address(), v[0], v[1], v[2]) == 0)
      note_mended("GetSurfacePlane", "collinear points: distance 0 with the zero normal");
    std::memmove(guest_span(c, plane, 16), guest_span(c, local.address(), 16), 16);
    return;
  }
  stf(c, plane, 1.0);
  w32(c, plane + 4, 0);
  w32(c, plane + 8, 0);
  w32(c, plane + Plane::kDist, 0);
  w8(c, plane + Plane::kType, 0);
  w8(c, plane + Plane::kSignBits, 0);
}

void SetupViewFog(CpuContext& c) {
  const uint32_t view = kCurrentView, eye = view + ViewRecord::kView;
  if (r32(c, kPortalCameraPass) != 0) {
    w32(c, view + ViewRecord::kFogDistance, 0);
    w32(c, view + ViewRecord::kGlFog, 0);
    w32(c, view + ViewRecord::kExtraPlanes, 0);
    return;
  }
  if (integer_of(c, view_variable_cell(c, ViewVariable::FogDistance)) != 0) {
    stf(c, view + ViewRecord::kFogDistance, float_of(c, view_variable_cell(c, ViewVariable::FogDistance)));
    const uint32_t colour = r32(c, view_variable_cell(c, ViewVariable::FogColor));
    if (colour != 0) {
      Local pointers(c, 12);
      for (uint32_t k = 0; k < 3; ++k) w32(c, pointers.address() + 4 * k, view + ViewRecord::kFogColor + 4 * k);
      Crt::sscanf(c, r32(c, colour + ConsoleVariable::kText), supplied(c, Supplied::ViewFogColorFormat),
                  VaArgs{pointers.address()});
    }
    w32(c, view + ViewRecord::kFogCull, integer_of(c, view_variable_cell(c, ViewVariable::FogNoCull)) == 0 ? 1 : 0);
  }
  const double distance = ldf(c, view + ViewRecord::kFogDistance);
  if (distance == ldf(c, kFloatZero)) {
    w32(c, view + ViewRecord::kGlFog, 0);
    w32(c, view + ViewRecord::kExtraPlanes, 0);
    return;
  }
  stf(c, view + ViewRecord::kInverseFogDistance, ldf(c, kFloatOne) / distance);
  w32(c, view + ViewRecord::kFogDistanceCopy, r32(c, view + ViewRecord::kFogDistance));
  for (uint32_t k = 0; k < 3; ++k) w32(c, view + ViewRecord::kFogColorCopy + 4 * k, r32(c, view + ViewRecord::kFogColor + 4 * k));
  const uint32_t colour = view + ViewRecord::kFogColor;
  w32(c, view + ViewRecord::kPackedFogColor,
      call_c<uint32_t, kPackColorBytes3>(c, static_cast<float>(cv(c, colour, 0)), static_cast<float>(cv(c, colour, 1)),
                                         static_cast<float>(cv(c, colour, 2))));
  stf(c, view + ViewRecord::kFogSetupValue, 1.0);

  const uint32_t plane = view + ViewRecord::kFrustum + 4 * Plane::kSize;
  const double minus_one = ldf(c, supplied(c, Supplied::ViewMinusOne));
  double dist = 0;
  for (uint32_t k = 0; k < 3; ++k) {
    const double forward = cv(c, eye + Orientation::kAxis, k);
    stf(c, plane + 4 * k, forward * minus_one);
    const double far_point = static_cast<float>(cv(c, eye + Orientation::kOrigin, k) + distance * forward);
    dist += cv(c, plane, k) * far_point;
  }
  finish_plane(c, plane, dist);

  const bool gl_fog = integer_of(c, view_variable_cell(c, ViewVariable::NoGlFog)) == 0;
  w32(c, view + ViewRecord::kGlFog, gl_fog ? 1 : 0);
  // The view holds five planes: a cull flag other than 0 or 1 would send the tests past them.
  int32_t cull = static_cast<int32_t>(r32(c, view + ViewRecord::kFogCull));
  if (cull != 0 && cull != 1) {
    note_mended("SetupViewFog", "fog cull flag clamped to 0 or 1");
    cull = cull > 1 ? 1 : 0;
  }
  w32(c, view + ViewRecord::kExtraPlanes, static_cast<uint32_t>(cull));
  if (!gl_fog) return;
  call_gl(c, kGlFogfCell, kGlFogEnd, static_cast<float>(distance));
  Local fog_colour(c, 16);
  const double scale = ldf(c, kOverbrightScale);
  for (uint32_t k = 0; k < 3; ++k) stf(c, fog_colour.address() + 4 * k, cv(c, colour, k) * scale);
  stf(c, fog_colour.address() + 12, 1.0);
  call_gl(c, kGlFogfvCell, kGlFogColor, fog_colour.address());
}

}  // namespace recomp::engine
