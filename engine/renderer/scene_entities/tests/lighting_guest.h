#pragma once
// A guest for the entity-lighting natives: a small light grid, a view, an entity with identity
// axes and the batch's normals and positions, all written by the tests.
#include <cmath>
#include <numbers>

#include "engine/core/variables/console_variable.h"
#include "engine/data/supplied.h"
#include "engine/renderer/backend/backend.h"
#include "engine/renderer/scene/scene.h"
#include "engine/renderer/scene_entities/lighting.h"
#include "engine/renderer/view/records.h"
#include "engine/renderer/world/world.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {

struct LightingGuest {
  EngineGuest g;
  CpuContext& c = g.c;
  uint32_t world = 0, grid = 0, view = 0, entity = 0;
  int32_t bounds[3] = {3, 2, 2};

  LightingGuest() {
    const uint32_t sine = g.supplied(Supplied::RendererWaveTables);
    for (uint32_t i = 0; i < 1024; ++i) g.f32(sine + 4 * i, static_cast<float>(std::sin(i * 2 * std::numbers::pi / 1024)));
    g.f32(kOverbrightScale, 1.0f);
    w32(c, kOverbrightScaleByte, 255);
    w32(c, kOverbrightBits, 0);
    view = g.alloc(SceneDefinition::kSize);
    entity = g.alloc(SceneEntity::kSize);
    for (uint32_t k = 0; k < 3; ++k) g.f32(entity + SceneEntity::kAxis + 16 * k, 1.0f);
    g.words(kGlobalLightDirection, {0, 0, 0x3F800000});
  }

  // A grid of bounds[0] x bounds[1] x bounds[2] cells of 64 units from the origin, all empty.
  void make_grid() {
    world = g.alloc(WorldRecord::kSize);
    grid = g.alloc(8 * static_cast<uint32_t>(bounds[0] * bounds[1] * bounds[2]));
    w32(c, kWorldPointer, world);
    for (uint32_t i = 0; i < 3; ++i) {
      g.f32(world + WorldRecord::kLightGridInverseSize + 4 * i, 1.0f / 64);
      w32(c, world + WorldRecord::kLightGridBounds + 4 * i, static_cast<uint32_t>(bounds[i]));
    }
    w32(c, world + WorldRecord::kLightGridData, grid);
  }
  // Cell (x, y, z): ambient, directed, polar and azimuth bytes.
  void cell(int32_t x, int32_t y, int32_t z, std::array<uint8_t, 8> bytes) {
    const uint32_t at = grid + 8 * static_cast<uint32_t>(x + y * bounds[0] + z * bounds[0] * bounds[1]);
    for (uint32_t k = 0; k < 8; ++k) w8(c, at + k, bytes[k]);
  }
  uint32_t point(float x, float y, float z) {
    const uint32_t p = g.alloc(12);
    g.f32(p, x), g.f32(p + 4, y), g.f32(p + 8, z);
    return p;
  }
  // A setting record in the state block's slot.
  void setting(LightSetting s, float value, int32_t integer) {
    const uint32_t v = g.alloc(ConsoleVariable::kSize);
    g.f32(v + ConsoleVariable::kFloat, value);
    w32(c, v + ConsoleVariable::kInteger, static_cast<uint32_t>(integer));
    w32(c, light_setting_slot(c, s), v);
  }
  void lights(std::initializer_list<std::array<float, 7>> list) {  // origin, colour, intensity
    const uint32_t at = g.alloc(SceneLight::kSize * static_cast<uint32_t>(list.size()));
    uint32_t k = 0;
    for (const auto& l : list) {
      for (uint32_t i = 0; i < 7; ++i) g.f32(at + SceneLight::kSize * k + 4 * i, l[i]);
      ++k;
    }
    w32(c, view + SceneDefinition::kLightCount, k);
    w32(c, view + SceneDefinition::kLights, at);
  }
  float f(uint32_t at) { return std::bit_cast<float>(r32(c, at)); }
  std::array<float, 3> vec(uint32_t at) { return {f(at), f(at + 4), f(at + 8)}; }
  void light_entity(uint32_t position) { g.call_c(kComputeEntityLighting.address, view, entity, position); }
};

}  // namespace recomp::engine::testing
