// The effect textures' frame on a 256 x 256 picture with 500 live particles, blurred and uploaded.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/renderer/backend/tests/effect_guest.h"

namespace recomp::engine::testing {
namespace {

constexpr int32_t kSide = 256;
constexpr int32_t kParticles = 500;

void BM_UpdateEffectTextures(benchmark::State& state) {
  EffectGuest t;
  const uint32_t texture = t.texture(kSide, kSide);
  t.image(texture, 0x900);
  w32(t.c, texture + EffectTexture::kBlur, 1);
  const uint32_t e = t.element(texture);
  w32(t.c, e + EffectElement::kEmitter, 1);  // a zero interval: the particles stay 500
  w32(t.c, kSceneTime, 1000);
  for (int32_t i = 0; i < kParticles; ++i) {
    const uint32_t p = t.zeroed(EffectParticle::kSize);
    const auto x = static_cast<float>(1 + (i * 37) % (kSide - 2)), y = static_cast<float>(1 + (i * 91) % (kSide - 2));
    recomp::call_this<uint32_t, kConstructParticle>(
        t.c, p, effect::vec_arg({x, y, 0}), effect::vec_arg({0, 0, 0}), effect::vec_arg({0, 0, 0}), 0xffffffu,
        0x204080u, 0.0f, 1u, 0.25f, 0.0f, 1e9f, 0.0f, effect::vec_arg({x, y, 0}), 0u, int32_t{1}, int32_t{0});
    effect::append_pointer(t.c, e + EffectElement::kParticles, p);
  }
  for (auto _ : state) t.g.call_c(kUpdateEffectTextures.address, int32_t{1000});
  if (t.particles_of(e) != kParticles) state.SkipWithError("particles were lost");
}
BENCHMARK(BM_UpdateEffectTextures);

}  // namespace
}  // namespace recomp::engine::testing

BENCHMARK_MAIN();
