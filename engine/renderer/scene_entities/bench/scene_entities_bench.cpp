// The two hot loops of entity drawing: the shadow volume of a full closed mesh (499 vertexes, the
// most the batch can double) through the recording GL table, and the dynamic sphere lighting of a
// full batch (999 vertexes) under the most dynamic lights a sphere keeps (32).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "engine/renderer/scene_entities/tests/lighting_guest.h"
#include "engine/renderer/scene_entities/tests/shadow_guest.h"

namespace recomp::engine::testing {
namespace {

// A closed capsule: 71 rings of 7 vertexes along z and a pole at each end (valence 7 at the
// poles, 6 elsewhere), outward winding.
void capsule(ShadowGuest& s) {
  constexpr uint32_t kRings = 71, kSides = 7, kTop = 1 + kRings * kSides;
  s.vertexes(kTop + 1);
  s.position(0, 0, 0, -1);
  s.position(kTop, 0, 0, float(kRings));
  for (uint32_t r = 0; r < kRings; ++r)
    for (uint32_t k = 0; k < kSides; ++k) {
      const double a = 2 * std::numbers::pi * k / kSides;
      s.position(1 + r * kSides + k, float(std::cos(a)), float(std::sin(a)), float(r));
    }
  auto at = [](uint32_t r, uint32_t k) { return 1 + r * kSides + k % kSides; };
  std::vector<uint32_t> list;
  for (uint32_t k = 0; k < kSides; ++k) {
    list.insert(list.end(), {0, at(0, k + 1), at(0, k)});
    list.insert(list.end(), {kTop, at(kRings - 1, k), at(kRings - 1, k + 1)});
    for (uint32_t r = 0; r + 1 < kRings; ++r) {
      list.insert(list.end(), {at(r, k), at(r, k + 1), at(r + 1, k + 1)});
      list.insert(list.end(), {at(r, k), at(r + 1, k + 1), at(r + 1, k)});
    }
  }
  s.indexes(list);
}

void BM_DrawShadowVolume(benchmark::State& state) {
  ShadowGuest s;
  capsule(s);
  s.light(0.8f, 0.0f, 0.6f);
  for (auto _ : state) {
    s.g.call_c<void>(kDrawShadowVolume.address);
    benchmark::DoNotOptimize(s.d.calls.size());
    s.d.calls.clear();
  }
  state.SetItemsProcessed(state.iterations() * 499);
}
BENCHMARK(BM_DrawShadowVolume);

void BM_LightVertexesSphereDynamic(benchmark::State& state) {
  using Tess = TessellationBuffer;
  LightingGuest t;
  constexpr uint32_t kVertexes = 999;
  for (uint32_t i = 0; i < kVertexes; ++i) {
    const double a = 0.013 * i, b = 0.007 * i;
    const float normal[3] = {float(std::cos(a) * std::cos(b)), float(std::sin(a) * std::cos(b)), float(std::sin(b))};
    for (uint32_t k = 0; k < 3; ++k) {
      t.g.f32(Tess::at(Tess::kNormals) + 16 * i + 4 * k, normal[k]);
      t.g.f32(Tess::at(Tess::kPositions) + 16 * i + 4 * k, 10 * normal[k]);
    }
  }
  w32(t.c, Tess::at(Tess::kNumVertexes), kVertexes);
  const uint32_t block = scene_building_state(t.c);
  for (uint32_t k = 0; k < 18; ++k) t.g.f32(block + SceneBuildingState::kSphereLightColors + 4 * k, 20.0f + k);
  // 32 lights around the batch, each its own view light.
  const uint32_t lights = t.g.alloc(SceneLight::kSize * kMostSphereDynamicLights);
  for (uint32_t l = 0; l < kMostSphereDynamicLights; ++l) {
    const double a = 2 * std::numbers::pi * l / kMostSphereDynamicLights;
    const float where[3] = {float(40 * std::cos(a)), float(40 * std::sin(a)), float(l % 5) * 8 - 16};
    const uint32_t record = block + SceneBuildingState::kDynamicLights + SphereDynamicLight::kSize * l;
    for (uint32_t k = 0; k < 3; ++k) t.g.f32(record + SphereDynamicLight::kPosition + 4 * k, where[k]);
    w32(t.c, record + SphereDynamicLight::kIndex, l);
    const uint32_t light = lights + SceneLight::kSize * l;
    for (uint32_t k = 0; k < 3; ++k) t.g.f32(light + SceneLight::kColor + 4 * k, 0.25f * float(1 + (l + k) % 4));
    t.g.f32(light + SceneLight::kIntensity, 200.0f);
  }
  w32(t.c, block + SceneBuildingState::kDynamicLightCount, kMostSphereDynamicLights);
  w32(t.c, kBackEndStateRecord + BackEndState::kViewDefinition + SceneDefinition::kLights, lights);
  const uint32_t out = Tess::at(Tess::kStageColors);
  for (auto _ : state) {
    t.g.call_c(kLightVertexesSphereDynamic.address, out);
    benchmark::DoNotOptimize(r32(t.c, out));
  }
  state.SetItemsProcessed(state.iterations() * kVertexes);
}
BENCHMARK(BM_LightVertexesSphereDynamic);

}  // namespace
}  // namespace recomp::engine::testing

BENCHMARK_MAIN();
