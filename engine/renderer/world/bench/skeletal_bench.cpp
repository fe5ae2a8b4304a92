// A 100-bone skeletal entity drawn with both animation slots interpolating and blending: the pose
// blending and the composition dominate.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/renderer/world/tests/model_guest.h"

namespace recomp::engine::testing {
namespace {

struct SkeletalBench : ModelGuest {
  void TestBody() override {}
};

void BM_HundredBoneSkeleton(benchmark::State& state) {
  SkeletalBench g;
  std::vector<ModelGuest::Bone> bones;
  for (int32_t i = 0; i < 100; ++i) bones.push_back({i == 0 ? -1 : (i - 1) / 2, i % 3 == 0 ? 1 : 0});
  std::vector<std::vector<ModelGuest::KeyWords>> frames(3);
  for (int32_t k = 0; k < 3; ++k)
    for (int32_t i = 0; i < 100; ++i) {
      const double h = 0.01 * (i + 7 * k);
      frames[k].push_back({static_cast<int16_t>(std::lround(std::sin(h) * 16384)), 0, 0,
                           static_cast<int16_t>(std::lround(std::cos(h) * 16384)), static_cast<int16_t>(i),
                           static_cast<int16_t>(k), 64});
    }
  g.skeleton(40, bones);
  g.animation(30, frames);
  const uint32_t def = g.definition(40, {30}, {{{0}}});
  const uint32_t e = g.entity();
  g.variable(kModelLerpVariable, 1);
  for (uint32_t slot : {SceneEntity::kSlotActive, SceneEntity::kSecondSlotActive}) w32(g.c, e + slot, 1);
  w16(g.c, e + SceneEntity::kFrame1, 1);
  w16(g.c, e + SceneEntity::kSecondFrame1, 1);
  w16(g.c, e + SceneEntity::kBlendFrame, 2);
  w16(g.c, e + SceneEntity::kSecondBlendFrame, 2);
  g.f32(e + SceneEntity::kLerpFraction, 0.25f);
  g.f32(e + SceneEntity::kSecondLerpFraction, 0.75f);
  g.f32(e + SceneEntity::kBlendWeight, 0.5f);
  g.f32(e + SceneEntity::kSecondBlendWeight, 0.5f);
  for (auto _ : state) {
    w32(g.c, kWorldDrawCounter, 0);
    g.queued.clear();
    call_c<void, kAddSkeletalModelSurfaces>(g.c, e, g.model, def, 0);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_HundredBoneSkeleton);

}  // namespace
}  // namespace recomp::engine::testing
BENCHMARK_MAIN();
