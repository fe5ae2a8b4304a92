// Six-direction sphere lighting of an entity: the light sphere, the world leaves it touches, the
// base light, the world's sun, placed and dynamic lights spread over the six axis directions, and
// the final direction and scaling. The vertex routines read the result at flush time.
#include <algorithm>
#include <cmath>

#include "engine/core/variables/console_variable.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/scene/scene.h"
#include "engine/renderer/scene_entities/lighting.h"
#include "engine/renderer/view/records.h"
#include "engine/renderer/world/load.h"
#include "engine/renderer/world/world.h"
#include "engine/services.h"
#include "engine/utilities/maths/maths.h"

namespace recomp::engine {

namespace {

namespace lc = light_constant;
using Dirs = decltype(lc::kLightingDirections);

inline constexpr uint32_t kBackEndScene = kBackEndStateRecord + BackEndState::kViewDefinition;
inline constexpr uint32_t kBackEndEntity = kBackEndStateRecord + BackEndState::kCurrentEntity;
inline constexpr uint32_t kBackEndOrientation = kBackEndStateRecord + BackEndState::kOrientation;
inline constexpr uint32_t kGlLines = 1, kGlTexture2D = 0x0DE1, kDebugLineState = 0x300;
inline constexpr uint32_t kProbeCount = 9;
inline constexpr double kProbes[kProbeCount][3] = {{0, 0, 0}, {0, 0, 1},  {1, 0, 0},   {0, 1, 0}, {-1, 0, 0},
                                                   {0, -1, 0}, {1, 1, 0}, {-1, -1, 0}, {0, 0, -1}};
inline constexpr uint32_t kTraceWords = 15, kTraceFraction = 8, kTraceEnd = 12, kTraceSurfaceFlags = 44;
inline constexpr uint32_t kSunVisible = 0x4;

double single(double v) { return static_cast<double>(static_cast<float>(v)); }
uint32_t state_of(CpuContext& c) { return scene_building_state(c); }
uint32_t entity_of(CpuContext& c) { return r32(c, kBackEndEntity); }

int32_t setting_integer(CpuContext& c, LightSetting s) {
  const uint32_t v = r32(c, light_setting_slot(c, s));
  return v != 0 ? static_cast<int32_t>(r32(c, v + ConsoleVariable::kInteger)) : 0;
}
double setting_float(CpuContext& c, LightSetting s) {
  const uint32_t v = r32(c, light_setting_slot(c, s));
  return v != 0 ? ldf(c, v + ConsoleVariable::kFloat) : 0.0;
}

// A world vector in the entity's axes; a position also loses the entity's origin first.
void to_entity(CpuContext& c, uint32_t entity, const double in[3], double out[3], bool position) {
  double v[3];
  for (uint32_t k = 0; k < 3; ++k) v[k] = position ? single(in[k] - ldf(c, entity + SceneEntity::kOrigin + 4 * k)) : in[k];
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t axis = entity + SceneEntity::kAxis + 12 * i;
    out[i] = single(v[0] * ldf(c, axis) + v[1] * ldf(c, axis + 4) + v[2] * ldf(c, axis + 8));
  }
}
void load3(CpuContext& c, uint32_t at, double out[3]) {
  for (uint32_t k = 0; k < 3; ++k) out[k] = ldf(c, at + 4 * k);
}
double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double dot(const double a[3], const Dirs& d, uint32_t i) { return a[0] * d[i][0] + a[1] * d[i][1] + a[2] * d[i][2]; }

double fast_inverse_root(CpuContext& c, double x) { return FastInverseSquareRoot(c, static_cast<float>(x)); }

void add_to_slot(CpuContext& c, uint32_t slot, const double colour[3], double f) {
  const uint32_t at = state_of(c) + SceneBuildingState::kSphereLightColors + 12 * slot;
  for (uint32_t k = 0; k < 3; ++k) stf(c, at + 4 * k, ldf(c, at + 4 * k) + colour[k] * f);
}

// A point trace through the world (slot 33); the result's words into `result`.
void trace(CpuContext& c, uint32_t result, uint32_t start, uint32_t end) {
  call_renderer_import(c, renderer_import::kSweepBoxThroughMap, result, start, end, 0u, 0u, int32_t{0}, int32_t{1},
                       int32_t{0});
}

void store3(CpuContext& c, uint32_t at, const double v[3]) {
  for (uint32_t k = 0; k < 3; ++k) stf(c, at + 4 * k, v[k]);
}

double light_shift_factor(CpuContext& c) {
  const uint32_t shift =
      static_cast<uint32_t>(setting_integer(c, LightSetting::LightShift) - static_cast<int32_t>(r32(c, kOverbrightBits))) & 31;
  return static_cast<float>(static_cast<int32_t>(1u << shift));
}

}  // namespace

int32_t ComputeLightSphere(CpuContext& c) {
  const uint32_t e = entity_of(c), s = state_of(c);
  const uint32_t m = r32(c, e + EntityLight::kModelRecord);
  if (m == 0) return 0;
  const uint32_t bounds = r32(c, m + EntityModelRecord::kBounds);
  if (bounds == 0) return 0;
  const double size = static_cast<int32_t>(r32(c, m + EntityModelRecord::kSkeletalModelFile)) < 0
                          ? ldf(c, bounds + ModelBounds::kOtherRadius)
                          : ldf(c, bounds + ModelBounds::kWholeRadius);
  const double scale = ldf(c, e + SceneEntity::kScale), model_scale = ldf(c, m + EntityModelRecord::kModelScale);
  stf(c, s + SceneBuildingState::kSphereRadius, size * scale * model_scale * lc::kBoundsCentreFactor);
  const uint32_t p = (r32(c, e + SceneEntity::kFlags) & kEntityLightingOrigin) != 0 ? e + SceneEntity::kLightingOrigin
                                                                                   : e + SceneEntity::kOrigin;
  const double s_all = scale * model_scale;
  double local[3];
  for (uint32_t j = 0; j < 3; ++j) {
    const double centre = lc::kBoundsCentreFactor * (ldf(c, bounds + ModelBounds::kMins + 4 * j) +
                                                     ldf(c, bounds + ModelBounds::kMaxs + 4 * j)) +
                          ldf(c, m + EntityModelRecord::kBoundsOffset + 4 * j) +
                          ldf(c, m + EntityModelRecord::kCentreOffset + 4 * j);
    local[j] = single(single(centre) * s_all);
  }
  store3(c, s + SceneBuildingState::kSphereLocalCentre, local);
  for (uint32_t j = 0; j < 3; ++j) {
    const double turned = local[0] * ldf(c, e + SceneEntity::kAxis + 4 * j) +
                          local[1] * ldf(c, e + SceneEntity::kAxis + 12 + 4 * j) +
                          local[2] * ldf(c, e + SceneEntity::kAxis + 24 + 4 * j);
    stf(c, s + SceneBuildingState::kSphereWorldCentre + 4 * j, ldf(c, p + 4 * j) + turned);
  }
  return 1;
}

int32_t BeginSphereLighting(CpuContext& c) {
  const uint32_t s = state_of(c);
  if ((r32(c, kBackEndScene + SceneDefinition::kFlags) & kSceneNoWorld) != 0) {
    const double unit = static_cast<int32_t>(r32(c, kOverbrightScaleByte));
    for (uint32_t k = 0; k < 18; ++k) stf(c, s + SceneBuildingState::kSphereLightColors + 4 * k, unit);
    return 0;
  }
  if (ComputeLightSphere(c) == 0) return 0;
  w32(c, s + SceneBuildingState::kLightingPassCounter, r32(c, s + SceneBuildingState::kLightingPassCounter) + 1);
  const uint32_t leaves = s + SceneBuildingState::kSphereLeaves;
  for (uint32_t k = 0; k < 4; ++k) w32(c, leaves + 4 * k, 0);
  const double radius = ldf(c, s + SceneBuildingState::kSphereRadius);
  Local point(c, 12);
  for (const auto& o : kProbes) {
    for (uint32_t j = 0; j < 3; ++j)
      stf(c, point.address() + 4 * j, o[j] * radius + ldf(c, s + SceneBuildingState::kSphereWorldCentre + 4 * j));
    const uint32_t leaf = call_c<uint32_t>(c, service::kFindWorldLeaf, point.address());
    if (static_cast<int32_t>(r32(c, leaf + WorldNode::kArea)) == -1) continue;
    bool known = false;
    for (uint32_t k = 0; k < 4; ++k) known = known || r32(c, leaves + 4 * k) == leaf;
    if (known) continue;
    for (uint32_t k = 0; k < 4; ++k) {
      if (r32(c, leaves + 4 * k) == 0) {
        w32(c, leaves + 4 * k, leaf);
        break;
      }
    }
  }
  w32(c, s + SceneBuildingState::kSphereLightCount, 0);
  w32(c, kVertexLightingRoutine, kLightVertexesSphere.address);
  return 1;
}

int32_t SetBaseSphereLight(CpuContext& c) {
  const uint32_t e = entity_of(c), s = state_of(c);
  const uint32_t flags = r32(c, e + SceneEntity::kFlags);
  double own[3] = {0, 0, 0};
  if ((flags & kEntityOwnColour) != 0) {
    for (uint32_t k = 0; k < 3; ++k) own[k] = r8(c, e + EntityLight::kShaderBytes + k);
  } else if ((flags & kEntityMinimumLight) != 0) {
    for (double& k : own) k = ldf(c, kOverbrightScale) * lc::kMinimumLightFactor;
  }
  const bool lit = r32(c, kMapLightCount) != 0 && setting_integer(c, LightSetting::SphereLightingOff) == 0 &&
                   r32(c, s + SceneBuildingState::kSphereLeaves) != 0;
  double base[3];
  if (lit) {
    load3(c, s + SceneBuildingState::kWorldAmbientLight, base);
  } else {
    for (double& k : base) k = static_cast<int32_t>(r32(c, kOverbrightScaleByte));
  }
  for (uint32_t i = 0; i < 6; ++i)
    for (uint32_t k = 0; k < 3; ++k)
      stf(c, s + SceneBuildingState::kSphereLightColors + 12 * i + 4 * k, base[k] + own[k]);
  return lit ? 1 : 0;
}

void ComputeSphereLightDirection(CpuContext& c) {
  const uint32_t s = state_of(c);
  double sum[3] = {0, 0, 0};
  for (uint32_t i = 0; i < 6; ++i) {
    double col[3];
    load3(c, s + SceneBuildingState::kSphereLightColors + 12 * i, col);
    const double m = std::sqrt(dot(col, col));
    for (uint32_t k = 0; k < 3; ++k) sum[k] = single(sum[k] + m * lc::kLightingDirections[i][k]);
  }
  const double length = std::sqrt(dot(sum, sum));
  if (length != 0)
    for (double& k : sum) k = k / length;
  store3(c, entity_of(c) + EntityLight::kDirection, sum);
}

void ScaleAndClampSphereLight(CpuContext& c) {
  const uint32_t s = state_of(c);
  if (r32(c, s + SceneBuildingState::kDynamicLightsPresent) != 0) return;
  const double scale = light_shift_factor(c), zero = ldf(c, kFloatZero), byte_scale = ldf(c, kColorByteScale);
  for (uint32_t i = 0; i < 6; ++i) {
    const uint32_t at = s + SceneBuildingState::kSphereLightColors + 12 * i;
    if (scale != zero)
      for (uint32_t k = 0; k < 3; ++k) stf(c, at + 4 * k, ldf(c, at + 4 * k) * scale);
    if (ldf(c, at) > byte_scale || ldf(c, at + 4) > byte_scale || ldf(c, at + 8) > byte_scale) {
      Vec3NormalizeByLargest(c, at, at);
      for (uint32_t k = 0; k < 3; ++k) stf(c, at + 4 * k, ldf(c, at + 4 * k) * byte_scale);
    }
  }
}

void GatherWorldLights(CpuContext& c, uint32_t list) {
  const uint32_t s = state_of(c);
  const uint32_t count_at = s + SceneBuildingState::kSphereLightCount;
  auto append = [&](uint32_t light) {
    const uint32_t n = r32(c, count_at);
    w32(c, list + 4 * n, light);
    w32(c, count_at, n + 1);
  };
  if (r32(c, s + SceneBuildingState::kHasLeafLights) == 0) {
    const int32_t n = static_cast<int32_t>(r32(c, kMapLightCount));
    for (int32_t i = 0; i < n; ++i) append(kMapLights + MapLight::kSize * static_cast<uint32_t>(i));
    return;
  }
  const uint32_t pass = r32(c, s + SceneBuildingState::kLightingPassCounter);
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t leaf = r32(c, s + SceneBuildingState::kSphereLeaves + 4 * k);
    if (leaf == 0) break;
    const uint32_t lights = r32(c, leaf + WorldNode::kLights);
    const int32_t n = static_cast<int32_t>(r32(c, leaf + WorldNode::kLightCount));
    for (int32_t j = 0; j < n; ++j) {
      const uint32_t light = r32(c, lights + 4 * static_cast<uint32_t>(j));
      const int32_t area = static_cast<int32_t>(r32(c, r32(c, light + MapLight::kLeaf) + WorldNode::kArea));
      // Area -1 (outside the map) has no byte in the mask: such a light is gathered untested.
      if (area < 0) {
        note_mended("GatherWorldLights", "light outside the map's areas not tested against the area mask");
      } else if ((r8(c, kBackEndScene + SceneDefinition::kAreaMask + static_cast<uint32_t>(area >> 3)) >> (area & 7) & 1) != 0) {
        continue;
      }
      if (r32(c, light + MapLight::kFrameStamp) == pass) continue;
      append(light);
      w32(c, light + MapLight::kFrameStamp, pass);
    }
  }
}

void GatherDynamicLights(CpuContext& c) {
  const uint32_t s = state_of(c), e = entity_of(c);
  const int32_t n = static_cast<int32_t>(r32(c, kBackEndScene + SceneDefinition::kLightCount));
  w32(c, s + SceneBuildingState::kDynamicLightsPresent, n > 0 ? 1 : 0);
  w32(c, s + SceneBuildingState::kDynamicLightCount, 0);
  if (n <= 0) {
    w32(c, kVertexLightingRoutine, kLightVertexesSphere.address);
    return;
  }
  w32(c, kVertexLightingRoutine, kLightVertexesSphereDynamic.address);
  const uint32_t lights = r32(c, kBackEndScene + SceneDefinition::kLights);
  double centre[3];
  load3(c, s + SceneBuildingState::kSphereWorldCentre, centre);
  const double radius = ldf(c, s + SceneBuildingState::kSphereRadius);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t used = r32(c, s + SceneBuildingState::kDynamicLightCount);
    if (used == kMostSphereDynamicLights) break;
    const uint32_t l = lights + SceneLight::kSize * static_cast<uint32_t>(i);
    double origin[3], d[3];
    load3(c, l + SceneLight::kOrigin, origin);
    for (uint32_t k = 0; k < 3; ++k) d[k] = single(origin[k] - centre[k]);
    if (std::sqrt(dot(d, d)) > radius + ldf(c, l + SceneLight::kIntensity)) continue;
    const uint32_t record = s + SceneBuildingState::kDynamicLights + SphereDynamicLight::kSize * used;
    double local[3];
    to_entity(c, e, origin, local, true);
    store3(c, record + SphereDynamicLight::kPosition, local);
    w32(c, record + SphereDynamicLight::kIndex, static_cast<uint32_t>(i));
    w32(c, s + SceneBuildingState::kDynamicLightCount, used + 1);
  }
}

void AddLightToSphere(CpuContext& c, uint32_t light) {
  const uint32_t s = state_of(c), e = entity_of(c);
  const double zero = ldf(c, kFloatZero), unit = ldf(c, kFloatOne);
  const double intensity = ldf(c, light + MapLight::kIntensity);
  const bool dark_lit = (r32(c, e + SceneEntity::kFlags) & kEntityDarkLit) != 0;
  if (intensity > zero && dark_lit) return;
  if (intensity < zero && !dark_lit) return;
  if (r32(c, light + MapLight::kWordA) != 0) {
    Local result(c, 4 * kTraceWords);
    trace(c, result.address(), s + SceneBuildingState::kSphereWorldCentre, light + MapLight::kOrigin);
    if (ldf(c, result.address() + kTraceFraction) < unit) return;
  }
  if (r32(c, light + MapLight::kWordB) != 0) {
    AddSpotLightToSphere(c, light);
    return;
  }
  double origin[3], p[3], centre[3], d[3];
  load3(c, light + MapLight::kOrigin, origin);
  to_entity(c, e, origin, p, true);
  load3(c, s + SceneBuildingState::kSphereLocalCentre, centre);
  for (uint32_t k = 0; k < 3; ++k) d[k] = single(p[k] - centre[k]);
  double dd = dot(d, d);
  // A light at the sphere's centre would take the inverse root of 0.
  if (dd < 1.0) {
    note_mended("AddLightToSphere", "light distance below one unit taken as one");
    dd = 1.0;
  }
  const double r = fast_inverse_root(c, dd);
  const double inv = r * r;
  double a = intensity;
  if (a < zero) a *= lc::kNegativeLightFactor;
  const double strength = single(lc::kDynamicLightFactor * a * inv);
  if (strength < unit) return;
  {
    Local position(c, 12);
    store3(c, position.address(), p);
    DrawLightDebugLines(c, light, static_cast<float>(strength), position.address());
  }
  const double radius = ldf(c, s + SceneBuildingState::kSphereRadius);
  double colour[3];
  load3(c, light + MapLight::kColor, colour);
  for (uint32_t i = 0; i < 6; ++i) {
    double v[3];
    for (uint32_t k = 0; k < 3; ++k) v[k] = single(d[k] + radius * lc::kLightingDirections[i][k]);
    const double f = fast_inverse_root(c, dot(v, v));
    for (double& k : v) k = single(k * f);
    const double facing = dot(v, lc::kLightingDirections, i);
    if (facing < zero) continue;
    add_to_slot(c, i, colour, strength * facing);
  }
}

void AddSpotLightToSphere(CpuContext& c, uint32_t light) {
  const uint32_t s = state_of(c), e = entity_of(c);
  const double zero = ldf(c, kFloatZero), unit = ldf(c, kFloatOne);
  double origin[3], axis[3], world_centre[3], point[3];
  load3(c, light + MapLight::kOrigin, origin);
  load3(c, light + MapLight::kVector, axis);
  load3(c, s + SceneBuildingState::kSphereWorldCentre, world_centre);
  const double tangent = ldf(c, light + MapLight::kValue);
  double cone_tangent = tangent;
  if (tangent < zero) {
    double w[3];
    for (uint32_t k = 0; k < 3; ++k) w[k] = world_centre[k] - origin[k];
    const double q0 = dot(w, axis);
    double o[3];
    for (uint32_t k = 0; k < 3; ++k) o[k] = single(single(world_centre[k] - q0 * axis[k]) - origin[k]);
    if (dot(o, o) > tangent * tangent) {
      const double f = -tangent * fast_inverse_root(c, dot(o, o));
      for (double& k : o) k = single(k * f);
    }
    for (uint32_t k = 0; k < 3; ++k) point[k] = single(origin[k] + o[k]);
    cone_tangent = lc::kDiscSpotTangent;
  } else {
    for (uint32_t k = 0; k < 3; ++k) point[k] = origin[k];
  }
  double p[3], centre[3], d[3];
  to_entity(c, e, point, p, true);
  load3(c, s + SceneBuildingState::kSphereLocalCentre, centre);
  for (uint32_t k = 0; k < 3; ++k) d[k] = single(p[k] - centre[k]);
  double dd = dot(d, d);
  if (dd < 1.0) {
    note_mended("AddSpotLightToSphere", "light distance below one unit taken as one");
    dd = 1.0;
  }
  const double r = fast_inverse_root(c, dd);
  const double strength = single(lc::kDynamicLightFactor * ldf(c, light + MapLight::kIntensity) * (r * r));
  if (strength < unit) return;
  double sd[3];
  to_entity(c, e, axis, sd, false);
  const double along = dot(sd, d);
  if (along > ldf(c, s + SceneBuildingState::kSphereRadius)) return;
  const double q = -along;
  bool inside = false;
  double edge = unit;
  if (!(q < zero)) {
    double off[3];
    for (uint32_t k = 0; k < 3; ++k) off[k] = single(d[k] + q * sd[k]);
    const double dist = std::sqrt(dot(off, off));
    const double cone = q * cone_tangent;
    inside = dist < cone;
    if (cone - lc::kMinimumLightFactor < dist) edge = (cone - dist) * lc::kSpotEdgeSlope;
  }
  double colour[3];
  load3(c, light + MapLight::kColor, colour);
  for (uint32_t i = 0; i < 6; ++i) {
    const double g = -dot(sd, lc::kLightingDirections, i);
    if (g < zero || !inside) continue;
    const double amount = edge * g * strength;
    if (amount > zero) add_to_slot(c, i, colour, amount);
  }
  Local position(c, 12);
  store3(c, position.address(), p);
  DrawLightDebugLines(c, light, static_cast<float>(strength), position.address());
}

void AddSunLightToSphere(CpuContext& c) {
  const uint32_t s = state_of(c), e = entity_of(c);
  if (r8(c, s + SceneBuildingState::kSunPresent) == 0) return;
  Local end(c, 12), result(c, 4 * kTraceWords);
  for (uint32_t k = 0; k < 3; ++k)
    stf(c, end.address() + 4 * k,
        ldf(c, s + SceneBuildingState::kSphereWorldCentre + 4 * k) +
            ldf(c, s + SceneBuildingState::kSunDirection + 4 * k) * lc::kSunTraceDistance);
  trace(c, result.address(), s + SceneBuildingState::kSphereWorldCentre, end.address());
  const bool visible = (r32(c, result.address() + kTraceSurfaceFlags) & kSunVisible) != 0;
  if (setting_integer(c, LightSetting::SunLine) != 0) {
    call_c<void, kSetRenderState>(c, kDebugLineState);
    call_gl(c, kGlPushMatrixCell);
    call_gl(c, kGlLoadMatrixfCell, kBackEndOrientation + Orientation::kModelMatrix);
    call_gl(c, kGlDepthRangeCell, 0.0, 0.0);
    call_gl(c, kGlDisableCell, kGlTexture2D);
    call_gl(c, kGlBeginCell, kGlLines);
    const float lit = visible ? 1.0f : 0.0f;
    call_gl(c, kGlColor3fCell, lit, lit, 0.0f);
    call_gl(c, kGlVertex3fvCell, s + SceneBuildingState::kSphereLocalCentre);
    call_gl(c, kGlColor3fCell, 1.0f, 1.0f, 1.0f);
    double hit[3], local[3];
    load3(c, result.address() + kTraceEnd, hit);
    to_entity(c, e, hit, local, true);
    store3(c, end.address(), local);
    call_gl(c, kGlVertex3fvCell, end.address());
    call_gl(c, kGlEndCell);
    call_gl(c, kGlEnableCell, kGlTexture2D);
    call_gl(c, kGlDepthRangeCell, 0.0, 1.0);
    call_gl(c, kGlPopMatrixCell);
  }
  if (!visible) return;
  double sun[3], dir[3];
  load3(c, s + SceneBuildingState::kSunDirection, sun);
  to_entity(c, e, sun, dir, false);
  const double f = fast_inverse_root(c, dot(dir, dir));
  for (double& k : dir) k = single(k * f);
  double colour[3];
  load3(c, s + SceneBuildingState::kSunColor, colour);
  const double zero = ldf(c, kFloatZero);
  for (uint32_t i = 0; i < 6; ++i) {
    const double facing = dot(dir, lc::kLightingDirections, i);
    if (facing > zero) add_to_slot(c, i, colour, facing);
  }
}

void DrawLightDebugLines(CpuContext& c, uint32_t light, float strength, uint32_t position) {
  if (setting_integer(c, LightSetting::LightLines) == 0 || strength < setting_float(c, LightSetting::LightLines)) return;
  const uint32_t s = state_of(c);
  call_gl(c, kGlPushMatrixCell);
  call_gl(c, kGlLoadMatrixfCell, kBackEndOrientation + Orientation::kModelMatrix);
  call_c<void, kSetRenderState>(c, kDebugLineState);
  call_gl(c, kGlDepthRangeCell, 0.0, 0.0);
  call_gl(c, kGlDisableCell, kGlTexture2D);
  Local colour(c, 12), tip(c, 12);
  const double unit = ldf(c, kFloatOne);
  for (uint32_t k = 0; k < 3; ++k)
    stf(c, colour.address() + 4 * k, ldf(c, light + MapLight::kColor + 4 * k) * (strength * lc::kDebugColourFactor));
  if (ldf(c, colour.address()) > unit || ldf(c, colour.address() + 4) > unit || ldf(c, colour.address() + 8) > unit)
    Vec3NormalizeByLargest(c, colour.address(), colour.address());
  call_gl(c, kGlColor3fvCell, colour.address());
  call_gl(c, kGlBeginCell, kGlLines);
  call_gl(c, kGlVertex3fvCell, position);
  call_gl(c, kGlVertex3fvCell, s + SceneBuildingState::kSphereLocalCentre);
  const double radius = ldf(c, s + SceneBuildingState::kSphereRadius);
  for (uint32_t i = 0; i < 6; ++i) {
    for (uint32_t k = 0; k < 3; ++k)
      stf(c, tip.address() + 4 * k, ldf(c, position + 4 * k) + radius * lc::kLightingDirections[i][k]);
    call_gl(c, kGlVertex3fvCell, position);
    call_gl(c, kGlVertex3fvCell, tip.address());
  }
  call_gl(c, kGlEndCell);
  call_gl(c, kGlEnableCell, kGlTexture2D);
  call_gl(c, kGlDepthRangeCell, 0.0, 1.0);
  call_gl(c, kGlPopMatrixCell);
}

void LightCurrentEntity(CpuContext& c) {
  const uint32_t e = entity_of(c), s = state_of(c);
  const uint32_t flags = r32(c, e + SceneEntity::kFlags);
  if ((flags & (kEntitySphereLit | kEntityDarkLit)) == 0) {
    w32(c, kVertexLightingRoutine, service::kLightVerticesFromEntity);
    ComputeLightSphere(c);
    ComputeEntityLighting(c, kSceneDefinition, e, s + SceneBuildingState::kSphereWorldCentre);
    return;
  }
  const uint32_t flat = r32(c, kFlatEntityLightVariable);
  if ((flags & kEntityFixedLight) != 0 || (flat != 0 && r32(c, flat + ConsoleVariable::kInteger) != 0)) {
    w32(c, kVertexLightingRoutine, kLightVertexesWhite.address);
    return;
  }
  if (BeginSphereLighting(c) == 0 || SetBaseSphereLight(c) == 0) return;
  AddSunLightToSphere(c);
  {
    Local list(c, 4 * kMapLightLimit);
    GatherWorldLights(c, list.address());
    GatherDynamicLights(c);
    const uint32_t n = r32(c, s + SceneBuildingState::kSphereLightCount);
    w32(c, s + SceneBuildingState::kSphereLightGatherCount, r32(c, s + SceneBuildingState::kSphereLightGatherCount) + n);
    for (uint32_t i = 0; i < n; ++i) AddLightToSphere(c, r32(c, list.address() + 4 * i));
  }
  ComputeSphereLightDirection(c);
  const uint32_t colours = s + SceneBuildingState::kSphereLightColors;
  if (setting_integer(c, LightSetting::SphereLightScale) != 0) {
    const double f = ldf(c, kFloatOne) + lc::kLightScaleFactor * setting_float(c, LightSetting::SphereLightScale);
    for (uint32_t k = 0; k < 18; ++k) stf(c, colours + 4 * k, ldf(c, colours + 4 * k) * f);
  }
  if (setting_integer(c, LightSetting::SphereLightAdd) >= 1) {
    const double add = setting_float(c, LightSetting::SphereLightAdd);
    for (uint32_t k = 0; k < 18; ++k) stf(c, colours + 4 * k, ldf(c, colours + 4 * k) + add);
  }
  ScaleAndClampSphereLight(c);
}

}  // namespace recomp::engine
