// Beam shapes between a beam entity's two ends: one viewer-facing quad per call of the quad
// writer, the core and the crossed beam of four such quads, the rings along the beam, and the red
// tube drawn in immediate mode.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/variables/console_variable.h"
#include "engine/data/supplied.h"

#include "engine/framework/profile.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/scene_entities/surfaces.h"
#include "engine/renderer/scene_entities/surfaces_internal.h"
#include "engine/utilities/maths/maths.h"
#include "modules/framework/math.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine {

namespace beams {

using namespace batch_fields;

// Constants the image holds by role; its values are not known, these are chosen here.
constexpr double kBeamTextureFactor = 1.0 / 64.0;  // texture units per unit of beam length
constexpr double kFirstCornerColorFactor = 0.5;    // the first corner's share of the entity colour
constexpr double kTubeRadius = 4.0;
constexpr double kTubeAngleStep = 60.0;            // degrees between the tube's six sides
constexpr float kCrossedHalfWidth = 8.0f;
constexpr float kCrossedTurn = 45.0f;
constexpr uint32_t kTubeRenderState = 0x22;       // additive, depth test without writes
constexpr double kRingScale = 0.5;                 // corner distance from the axis per unit of ring width
constexpr uint32_t kGlTriangleStrip = 5;

struct Vec {
  double x = 0, y = 0, z = 0;
};
Vec load_vec(CpuContext& c, uint32_t a) { return {ldf(c, a), ldf(c, a + 4), ldf(c, a + 8)}; }
void store_vec(CpuContext& c, uint32_t a, Vec v) {
  stf(c, a, v.x);
  stf(c, a + 4, v.y);
  stf(c, a + 8, v.z);
}
Vec minus(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec plus(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec times(Vec a, double k) { return {a.x * k, a.y * k, a.z * k}; }
Vec as_float(Vec v) { return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)}; }
double length_of(Vec v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// A zero vector stays zero.
Vec unit(Vec v) {
  const double n = length_of(v);
  return n == 0.0 ? Vec{} : as_float(times(v, 1.0 / n));
}
Vec cross(Vec a, Vec b) { return as_float({a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}); }

// The right vector of a quad facing the viewer along the line from start to end.
Vec facing_right(CpuContext& c, Vec start, Vec end) {
  const Vec eye = load_vec(c, kViewOrigin);
  return unit(cross(unit(minus(start, eye)), unit(minus(end, eye))));
}

double setting_float(CpuContext& c, BeamSetting s) {
  const uint32_t variable = r32(c, beam_setting_slot(c, s));
  return variable == 0 ? 0.0 : ldf(c, variable + ConsoleVariable::kFloat);
}
int32_t setting_integer(CpuContext& c, BeamSetting s) {
  const uint32_t variable = r32(c, beam_setting_slot(c, s));
  return variable == 0 ? 0 : static_cast<int32_t>(r32(c, variable + ConsoleVariable::kInteger));
}
// A whole-number conversion as the processor's 32-bit store does it: out of range is the
// smallest integer.
int32_t truncate32(CpuContext& c, double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x87_truncate_to_int64(c, v));
}

}  // namespace beams

uint32_t beam_setting_slot(CpuContext& c, BeamSetting s) {
  return supplied(c, Supplied::BeamSettings) + 4 * static_cast<uint32_t>(s);
}

void AddBeamQuad(CpuContext& c, uint32_t start, uint32_t end, uint32_t right, float length, float half_width) {
  using namespace beams;
  // Nothing below keeps the batch within its limits: the quad writer's room test does.
  if (vertex_count(c) + 4 >= TB::kMaxVertexes || index_count(c) + 6 >= TB::kMaxIndexes) {
    note_mended("AddBeamQuad", "batch full: flushed before the quad");
    restart_batch(c);
  }
  const double l = static_cast<double>(length) * kBeamTextureFactor;
  const Vec a = load_vec(c, start), b = load_vec(c, end), r = times(load_vec(c, right), half_width);
  const Vec corners[4] = {plus(a, r), minus(a, r), plus(b, r), minus(b, r)};
  const double s[4] = {0, 0, l, l}, t[4] = {0, 1, 0, 1};
  const uint32_t colors = current_entity(c) + SceneEntity::kColor;
  const int32_t v = vertex_count(c), n = index_count(c);
  for (int32_t k = 0; k < 4; ++k) {
    store_vec(c, position(v + k), corners[k]);
    stf(c, tex_coords(v + k), s[k]);
    stf(c, tex_coords(v + k) + 4, t[k]);
    for (uint32_t channel = 0; channel < 3; ++channel) {
      const uint8_t byte = r8(c, colors + channel);
      // The alpha byte is left as it was.
      w8(c, color(v + k) + channel,
         k == 0 ? static_cast<uint8_t>(static_cast<int32_t>(byte * kFirstCornerColorFactor)) : byte);
    }
  }
  const int32_t order[6] = {0, 1, 2, 2, 1, 3};
  for (int32_t k = 0; k < 6; ++k) put_index(c, n + k, v + order[k]);
  set_vertex_count(c, v + 4);
  set_index_count(c, n + 6);
  w32(c, TB::at(TB::kVertexColorsSet), 1);
}

void AddBeamCore(CpuContext& c) {
  using namespace beams;
  const uint32_t entity = current_entity(c);
  const uint32_t start = entity + SceneEntity::kCameraPoint, end = entity + SceneEntity::kOrigin;
  const Vec a = load_vec(c, start), b = load_vec(c, end);
  const auto length = static_cast<float>(truncate32(c, length_of(minus(b, a))));
  Local frame(c, 12);
  store_vec(c, frame.address(), facing_right(c, a, b));
  AddBeamQuad(c, start, end, frame.address(), length, static_cast<float>(setting_integer(c, BeamSetting::CoreWidth)));
}

void AddCrossedBeamQuads(CpuContext& c) {
  using namespace beams;
  const uint32_t entity = current_entity(c);
  const uint32_t start = entity + SceneEntity::kOrigin, end = entity + SceneEntity::kCameraPoint;
  const Vec d = minus(load_vec(c, end), load_vec(c, start));
  Local frame(c, 36);
  const uint32_t axis = frame.address(), right = frame.address() + 12, turned = frame.address() + 24;
  store_vec(c, axis, unit(d));
  const auto length = static_cast<float>(static_cast<int32_t>(x87_truncate_to_int64(c, length_of(d))));
  store_vec(c, right, facing_right(c, load_vec(c, start), load_vec(c, end)));
  for (int k = 0; k < 4; ++k) {
    AddBeamQuad(c, start, end, right, length, kCrossedHalfWidth);
    // The rotation reads its point while it writes: it turns into a copy.
    call_c<void, kRotatePointAroundAxis>(c, turned, axis, right, kCrossedTurn);
    for (uint32_t a = 0; a < 12; a += 4) w32(c, right + a, r32(c, turned + a));
  }
}

void AddBeamTube(CpuContext& c) {
  using namespace beams;
  const uint32_t entity = current_entity(c);
  const Vec d = as_float(minus(load_vec(c, entity + SceneEntity::kCameraPoint), load_vec(c, entity + SceneEntity::kOrigin)));
  if (length_of(d) == 0.0) return;
  Local frame(c, 24 + 12 * 12);
  const uint32_t dir = frame.address(), side = frame.address() + 12, ring = frame.address() + 24;
  store_vec(c, dir, unit(d));
  call_c<void, fw::kVec3Perpendicular<EngineFw>>(c, side, dir);
  store_vec(c, side, as_float(times(load_vec(c, side), kTubeRadius)));
  for (uint32_t i = 0; i < 6; ++i) {
    const uint32_t near = ring + 24 * i;
    call_c<void, kRotatePointAroundAxis>(c, near, dir, side, static_cast<float>(i * kTubeAngleStep));
    store_vec(c, near + 12, plus(load_vec(c, near), d));
  }
  call_c(c, service::kBindImage, r32(c, kWhiteImage));
  call_c(c, service::kSetRenderState, kTubeRenderState);
  call_gl(c, kGlColor3fCell, 1.0f, 0.0f, 0.0f);
  call_gl(c, kGlBeginCell, kGlTriangleStrip);
  for (uint32_t i = 0; i <= 6; ++i) {
    call_gl(c, kGlVertex3fvCell, ring + 24 * (i % 6));
    call_gl(c, kGlVertex3fvCell, ring + 24 * (i % 6) + 12);
  }
  call_gl(c, kGlEndCell);
}

void AddBeamRings(CpuContext& c) {
  using namespace beams;
  const uint32_t entity = current_entity(c);
  const Vec from = load_vec(c, entity + SceneEntity::kCameraPoint);
  const Vec d = as_float(minus(load_vec(c, entity + SceneEntity::kOrigin), from));
  const int32_t length = truncate32(c, length_of(d));
  const double segment = setting_float(c, BeamSetting::SegmentLength);
  int32_t segments = 1;
  if (segment > 0.0) {
    segments = std::max(truncate32(c, length / segment), 1);
  } else {
    // The division has no guard: a length of 0 or less draws the one ring of a short beam.
    note_mended("AddBeamRings", "segment length of 0 or less: one ring");
  }
  Local frame(c, 36);
  const uint32_t dir = frame.address(), right = dir + 12, up = dir + 24;
  store_vec(c, dir, unit(d));
  call_c<void, kMakeOrthonormalBasis>(c, dir, right, up);
  const Vec step = as_float(times(load_vec(c, dir), segment));
  const double width = setting_integer(c, BeamSetting::RingWidth);
  const int32_t count = segments > 1 ? segments - 1 : segments;
  const double to_radians = load<double>(c, kDegreesToRadians);
  Vec corner[4];
  for (int k = 0; k < 4; ++k) {
    const double a = (45.0 + 90.0 * k) * to_radians;
    const Vec across = times(plus(times(load_vec(c, right), std::cos(a)), times(load_vec(c, up), std::sin(a))), width * kRingScale);
    corner[k] = as_float(plus(from, across));
    if (count > 1) corner[k] = as_float(plus(corner[k], step));
  }
  const uint32_t colors = entity + SceneEntity::kColor;
  const float s[4] = {1, 1, 0, 0}, t[4] = {0, 1, 1, 0};
  for (int32_t ring = 0; ring < count; ++ring) {
    make_room(c, 4, 6);
    for (int k = 0; k < 4; ++k) {
      const int32_t v = vertex_count(c);
      store_vec(c, position(v), corner[k]);
      store(c, tex_coords(v), s[k]);
      store(c, tex_coords(v) + 4, t[k]);
      for (uint32_t channel = 0; channel < 3; ++channel) w8(c, color(v) + channel, r8(c, colors + channel));
      corner[k] = as_float(plus(corner[k], step));
      set_vertex_count(c, v + 1);
      w32(c, TB::at(TB::kVertexColorsSet), 1);
    }
    const int32_t b = vertex_count(c) - 4, n = index_count(c);
    const int32_t order[6] = {0, 1, 3, 3, 1, 2};
    for (int32_t k = 0; k < 6; ++k) put_index(c, n + k, b + order[k]);
    set_index_count(c, n + 6);
  }
}

}  // namespace recomp::engine
