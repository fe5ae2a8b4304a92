// The light-grid light of an entity, and dynamic lights in an entity's or brush model's axes.
#include <algorithm>
#include <cmath>

#include "engine/core/variables/console_variable.h"
#include "engine/data/supplied.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/scene/scene.h"
#include "engine/renderer/scene_entities/lighting.h"
#include "engine/renderer/view/records.h"
#include "engine/renderer/world/world.h"
#include "engine/services.h"
#include "runtime/src/cpu/instructions.h"

namespace recomp::engine {

namespace {

double as_float(double v) { return static_cast<double>(static_cast<float>(v)); }

double grid_setting_scale(CpuContext& c, LightSetting s) {
  const uint32_t v = r32(c, light_setting_slot(c, s));
  return v != 0 ? ldf(c, v + ConsoleVariable::kFloat) : 1.0;
}

}  // namespace

void ComputeEntityLighting(CpuContext& c, uint32_t view, uint32_t entity, uint32_t position) {
  if (r32(c, entity + EntityLight::kDone) != 0) return;
  w32(c, entity + EntityLight::kDone, 1);
  const uint32_t flags = r32(c, entity + SceneEntity::kFlags);
  const uint32_t world = r32(c, kWorldPointer);
  const uint32_t grid = world != 0 ? r32(c, world + WorldRecord::kLightGridData) : 0;
  bool fixed = (r32(c, view + SceneDefinition::kFlags) & kSceneNoWorld) != 0 || grid == 0 ||
               (flags & kEntityFixedLight) != 0;
  int32_t bounds[3] = {};
  if (!fixed) {
    for (uint32_t i = 0; i < 3; ++i) bounds[i] = static_cast<int32_t>(r32(c, world + WorldRecord::kLightGridBounds + 4 * i));
    // A grid without cells on an axis has nothing to interpolate: it counts as no grid.
    if (bounds[0] <= 0 || bounds[1] <= 0 || bounds[2] <= 0) {
      note_mended("ComputeEntityLighting", "light grid without cells taken as no grid");
      fixed = true;
    }
  }
  const uint32_t amb = entity + EntityLight::kAmbient, dir = entity + EntityLight::kDirected;
  const uint32_t direction = entity + EntityLight::kDirection;
  const double unit = ldf(c, kFloatOne), zero = ldf(c, kFloatZero);
  const double unit_level = ldf(c, kOverbrightScale);
  if (!fixed) {
    const uint32_t sine = supplied(c, Supplied::RendererWaveTables);
    int32_t cell[3];
    double frac[3];
    for (uint32_t i = 0; i < 3; ++i) {
      const double copy = as_float(ldf(c, position + 4 * i) - ldf(c, world + WorldRecord::kLightGridOrigin + 4 * i));
      const double v = copy * ldf(c, world + WorldRecord::kLightGridInverseSize + 4 * i);
      cell[i] = static_cast<int32_t>(std::floor(v));
      frac[i] = as_float(v) - cell[i];
      if (cell[i] < 0) cell[i] = 0;
      if (cell[i] >= bounds[i] - 1) cell[i] = bounds[i] - 1;
    }
    for (uint32_t k = 0; k < 3; ++k) {
      stf(c, amb + 4 * k, 0.0);
      stf(c, dir + 4 * k, 0.0);
    }
    double d[3] = {0, 0, 0};
    double total = zero;
    bool past_grid = false;
    for (uint32_t k = 0; k < 8; ++k) {
      double w = unit;
      int32_t corner[3];
      for (uint32_t j = 0; j < 3; ++j) {
        corner[j] = cell[j];
        if ((k >> j & 1) != 0) {
          w *= frac[j];
          ++corner[j];
        } else {
          w *= unit - frac[j];
        }
        // A cell clamped to the last one would put its upper corners past the data: they repeat it.
        if (corner[j] > bounds[j] - 1) {
          corner[j] = bounds[j] - 1;
          past_grid = true;
        }
      }
      const uint32_t at = grid + 8 * static_cast<uint32_t>(corner[0] + corner[1] * bounds[0] +
                                                           corner[2] * bounds[0] * bounds[1]);
      if (r8(c, at) == 0 && r8(c, at + 1) == 0 && r8(c, at + 2) == 0) continue;
      total += w;
      for (uint32_t n = 0; n < 3; ++n) {
        stf(c, amb + 4 * n, ldf(c, amb + 4 * n) + r8(c, at + n) * w);
        stf(c, dir + 4 * n, ldf(c, dir + 4 * n) + r8(c, at + 3 + n) * w);
      }
      const uint32_t p = r8(c, at + 6), a = r8(c, at + 7);
      const double sin_p = ldf(c, sine + 4 * (4 * p)), cos_p = ldf(c, sine + 4 * ((4 * p + 256) & 1020));
      const double sin_a = ldf(c, sine + 4 * (4 * a)), cos_a = ldf(c, sine + 4 * ((4 * a + 256) & 1020));
      d[0] += w * (sin_p * cos_a);
      d[1] += w * (sin_p * sin_a);
      d[2] += w * cos_p;
    }
    if (past_grid) note_mended("ComputeEntityLighting", "light grid corners past the last cell repeat it");
    if (total > zero && total < light_constant::kNormalisationThreshold) {
      const double f = unit / total;
      for (uint32_t n = 0; n < 3; ++n) {
        stf(c, amb + 4 * n, ldf(c, amb + 4 * n) * f);
        stf(c, dir + 4 * n, ldf(c, dir + 4 * n) * f);
      }
    }
    const double ambient_scale = grid_setting_scale(c, LightSetting::AmbientScale);
    const double directed_scale = grid_setting_scale(c, LightSetting::DirectedScale);
    for (uint32_t n = 0; n < 3; ++n) {
      stf(c, amb + 4 * n, ldf(c, amb + 4 * n) * ambient_scale);
      stf(c, dir + 4 * n, ldf(c, dir + 4 * n) * directed_scale);
    }
    double sum[3];
    for (uint32_t n = 0; n < 3; ++n) sum[n] = as_float(d[n]);
    const double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    for (uint32_t n = 0; n < 3; ++n) stf(c, direction + 4 * n, length == zero ? 0.0 : sum[n] * (unit / length));
  } else {
    const double level = unit_level * light_constant::kFixedLightFactor;
    for (uint32_t n = 0; n < 3; ++n) {
      stf(c, amb + 4 * n, level);
      stf(c, dir + 4 * n, level);
      w32(c, direction + 4 * n, r32(c, kGlobalLightDirection + 4 * n));
    }
  }
  if ((flags & kEntityMinimumLight) != 0)
    for (uint32_t n = 0; n < 3; ++n)
      stf(c, amb + 4 * n, ldf(c, amb + 4 * n) + unit_level * light_constant::kMinimumLightFactor);

  // The light vector keeps the grid's directed strength; dynamic lights add colour only.
  double light[3];
  {
    double m = 0;
    for (uint32_t n = 0; n < 3; ++n) m += ldf(c, dir + 4 * n) * ldf(c, dir + 4 * n);
    m = std::sqrt(m);
    for (uint32_t n = 0; n < 3; ++n) light[n] = as_float(ldf(c, direction + 4 * n) * m);
  }
  const int32_t light_count = static_cast<int32_t>(r32(c, view + SceneDefinition::kLightCount));
  const uint32_t lights = r32(c, view + SceneDefinition::kLights);
  for (int32_t i = 0; i < light_count; ++i) {
    const uint32_t l = lights + SceneLight::kSize * static_cast<uint32_t>(i);
    double dd = 0;
    for (uint32_t n = 0; n < 3; ++n) {
      const double e = as_float(ldf(c, l + SceneLight::kOrigin + 4 * n) - ldf(c, position + 4 * n));
      dd += e * e;
    }
    const double dist = std::sqrt(dd);
    const double intensity = ldf(c, l + SceneLight::kIntensity);
    if (dist > intensity) continue;
    double squared = dist * dist;
    // A light at the sample point would divide by zero and poison the colour.
    if (squared < 1.0) {
      note_mended("ComputeEntityLighting", "dynamic light distance below one unit taken as one");
      squared = 1.0;
    }
    const double s = intensity * light_constant::kDynamicLightFactor / squared;
    for (uint32_t n = 0; n < 3; ++n)
      stf(c, dir + 4 * n, ldf(c, dir + 4 * n) + ldf(c, l + SceneLight::kColor + 4 * n) * s);
  }
  const double byte_scale = ldf(c, kColorByteScale);
  double m = ldf(c, dir);
  for (uint32_t n = 1; n < 3; ++n) m = std::max(m, ldf(c, dir + 4 * n));
  if (m > byte_scale) {
    const double f = byte_scale / m;
    for (uint32_t n = 0; n < 3; ++n) stf(c, dir + 4 * n, ldf(c, dir + 4 * n) * f);
    for (uint32_t n = 0; n < 3; ++n) stf(c, amb + 4 * n, ldf(c, amb + 4 * n) * f);
  }
  if ((flags & kEntityOwnColour) != 0)
    for (uint32_t n = 0; n < 3; ++n)
      stf(c, amb + 4 * n, ldf(c, amb + 4 * n) + r8(c, entity + EntityLight::kShaderBytes + n));
  const double cap = static_cast<int32_t>(r32(c, kOverbrightScaleByte));
  for (uint32_t n = 0; n < 3; ++n)
    if (ldf(c, amb + 4 * n) > cap) stf(c, amb + 4 * n, cap);

  const uint32_t debug = r32(c, light_setting_slot(c, LightSetting::DebugLighting));
  if (debug != 0 && r32(c, debug + ConsoleVariable::kInteger) != 0 && (flags & kEntityDebugLight) != 0) {
    double ma = ldf(c, amb), md = ldf(c, dir);
    for (uint32_t n = 1; n < 3; ++n) {
      ma = std::max(ma, ldf(c, amb + 4 * n));
      md = std::max(md, ldf(c, dir + 4 * n));
    }
    renderer_print(c, 0, supplied(c, Supplied::LightDebugLine), static_cast<int32_t>(x87_truncate_to_int64(c, ma)),
                   static_cast<int32_t>(x87_truncate_to_int64(c, md)));
  }
  for (uint32_t n = 0; n < 3; ++n)
    w8(c, entity + EntityLight::kAmbientBytes + n, static_cast<uint8_t>(x87_to_int32(c, ldf(c, amb + 4 * n)) & 0xFF));
  w8(c, entity + EntityLight::kAmbientBytes + 3, 255);

  const double length = std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
  if (length != 0)
    for (double& v : light) v = as_float(v / length);
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t axis = entity + SceneEntity::kAxis + 12 * i;
    stf(c, direction + 4 * i, light[0] * ldf(c, axis) + light[1] * ldf(c, axis + 4) + light[2] * ldf(c, axis + 8));
  }
}

void TransformLightsToLocal(CpuContext& c, int32_t count, uint32_t lights, uint32_t orientation) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t l = lights + SceneLight::kSize * static_cast<uint32_t>(i);
    double d[3];
    for (uint32_t k = 0; k < 3; ++k)
      d[k] = as_float(ldf(c, l + SceneLight::kOrigin + 4 * k) - ldf(c, orientation + Orientation::kOrigin + 4 * k));
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t axis = orientation + Orientation::kAxis + 12 * k;
      stf(c, l + SceneLight::kLocalOrigin + 4 * k, d[0] * ldf(c, axis) + d[2] * ldf(c, axis + 8) + d[1] * ldf(c, axis + 4));
    }
  }
}

void MarkBrushModelLights(CpuContext& c, uint32_t model) {
  const uint32_t view = kSceneDefinition;
  TransformLightsToLocal(c, static_cast<int32_t>(r32(c, view + SceneDefinition::kLightCount)),
                         r32(c, view + SceneDefinition::kLights), kCurrentOrientation);
  const int32_t count = static_cast<int32_t>(r32(c, view + SceneDefinition::kLightCount));
  const uint32_t lights = r32(c, view + SceneDefinition::kLights);
  uint32_t mask = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t l = lights + SceneLight::kSize * static_cast<uint32_t>(i);
    const double reach = ldf(c, l + SceneLight::kIntensity);
    bool touches = true;
    for (uint32_t j = 0; j < 3 && touches; ++j) {
      const double at = ldf(c, l + SceneLight::kLocalOrigin + 4 * j);
      touches = at - ldf(c, model + Submodel::kMaxs + 4 * j) <= reach &&
                ldf(c, model + Submodel::kMins + 4 * j) - at <= reach;
    }
    if (touches) mask |= 1u << (static_cast<uint32_t>(i) & 31);
  }
  w32(c, r32(c, kCurrentSceneEntity) + EntityLight::kHasDynamicLights, mask != 0 ? 1 : 0);
  const uint32_t slot = 4 * r32(c, kBackEndDataIndex);
  const uint32_t surfaces = r32(c, model + Submodel::kFirstSurface);
  const int32_t surface_count = static_cast<int32_t>(r32(c, model + Submodel::kSurfaceCount));
  for (int32_t i = 0; i < surface_count; ++i) {
    const uint32_t geometry = r32(c, surfaces + SurfaceTableEntry::kSize * static_cast<uint32_t>(i) + SurfaceTableEntry::kData);
    const uint32_t kind = r32(c, geometry);
    if (kind == surface_kind::kFace) {
      w32(c, geometry + FaceSurface::kLightMasks + slot, mask);
    } else if (kind == surface_kind::kGrid || kind == surface_kind::kTriangles) {
      w32(c, geometry + GridSurface::kLightMasks + slot, mask);
    }
  }
}

}  // namespace recomp::engine
