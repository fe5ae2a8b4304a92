// How large a sphere is on the screen, and the detail level and detail fraction models take from it.
#include <cmath>

#include "engine/renderer/display/display.h"
#include "engine/renderer/models/models.h"
#include "engine/renderer/world/walk.h"
#include "engine/renderer/world/walk_internal.h"
#include "engine/utilities/maths/maths.h"

namespace recomp::engine {

namespace {

using namespace walk;

constexpr uint32_t kProjectionLocals = 16;

double projection_element(const CpuContext& c, uint32_t k) { return ldf(c, kViewProjection + 4 * k); }

// The detail scale variable, never above its ceiling.
double lod_scale(const CpuContext& c) {
  const double s = variable_float(c, kLodScaleVariable);
  const double most = ldf(c, kLodScaleMaximum);
  return s > most ? most : s;
}

}  // namespace

double ProjectRadiusOnScreen(CpuContext& c, float radius, uint32_t point) {
  const uint32_t intermediate = c.esp + 8;  // the point's argument slot takes the rounded y
  Local locals(c, kProjectionLocals);
  const auto dot = [&](uint32_t v) {
    return ldf(c, kViewForward + 8) * ldf(c, v + 8) + ldf(c, kViewForward + 4) * ldf(c, v + 4) +
           ldf(c, kViewForward) * ldf(c, v);
  };
  const double dist = dot(point) - dot(kViewOriginPoint);
  const double zero = ldf(c, kFloatZero);
  if (dist <= zero) return zero;
  const double a = std::fabs(static_cast<double>(radius));
  const double b = -dist;
  stf(c, intermediate, (projection_element(c, 9) * b + projection_element(c, 5) * a) + projection_element(c, 13));
  const double y = ldf(c, intermediate);
  const double w = (projection_element(c, 11) * b + projection_element(c, 7) * a) + projection_element(c, 15);
  const double q = y / w;
  const double one = ldf(c, kFloatOne);
  return q > one ? one : q;
}

int32_t SelectModelLod(CpuContext& c, uint32_t entity) {
  const uint32_t slot = c.esp + 4;  // the entity's argument slot takes the scaled fraction
  const uint32_t model = r32(c, kCurrentModel);
  const int32_t levels = word(c, model + RenderModel::kLodCount);
  int32_t level = 0;
  if (levels > 1) {
    const uint32_t header = r32(c, model + RenderModel::kLodMeshes);
    const auto frame_number = static_cast<int16_t>(r16(c, entity + SceneEntity::kFrame0));
    const uint32_t frame = header + r32(c, header + MeshFile::kOfsFrames) +
                           MeshFrame::kSize * static_cast<uint32_t>(static_cast<int32_t>(frame_number));
    const double radius = call_c<double, kRadiusFromBounds>(c, frame + MeshFrame::kMins, frame + MeshFrame::kMaxs);
    const double q = call_c<double, kProjectRadiusOnScreen>(c, static_cast<float>(radius), entity + SceneEntity::kOrigin);
    const double zero = ldf(c, kFloatZero);
    const double x = q == zero ? zero : ldf(c, kFloatOne) - q * lod_scale(c);
    stf(c, slot, x * static_cast<double>(levels));
    level = call_c<int32_t>(c, world_call::kRoundFloatToInt, as_float(c, slot));
    if (level < 0)
      level = 0;
    else if (level >= levels)
      level = levels - 1;
  }
  level += variable_integer(c, kLodBiasVariable);
  if (level >= levels) level = levels - 1;
  if (level < 0) level = 0;
  return level;
}

double ComputeDetailFraction(CpuContext& c, uint32_t point, float radius, float scale, float bias) {
  const double q = call_c<double, kProjectRadiusOnScreen>(c, radius, point);
  const double zero = ldf(c, kFloatZero), one = ldf(c, kFloatOne);
  double v = q == zero ? one : q * lod_scale(c) * static_cast<double>(scale);
  v = v - (static_cast<double>(bias) + variable_float(c, kLodBiasVariable));
  if (v < zero) return zero;
  if (v > one) return one;
  return v;
}

}  // namespace recomp::engine
