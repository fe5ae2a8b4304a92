// The colour and coordinate passes of one stage on a full batch of 999 vertexes.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/renderer/backend/tests/stages_guest.h"

namespace recomp::engine::testing {
namespace {

constexpr int32_t kFullBatch = TessellationBuffer::kMaxVertexes - 1;

// Vertex colours scaled by a light scale other than the unit, then the opaque alpha (argument 0)
// or the portal alpha, which measures every vertex's distance to the view (argument 1).
void BM_GenerateStageColors(benchmark::State& state) {
  StageGuest s;
  s.vertexes(kFullBatch);
  w32(s.c, Tess::at(Tess::kVertexColorsSet), 1);
  s.g.f32(kOverbrightScale, 0.75f);
  s.g.f32(s.shader + ShaderRecord::kAlphaDistanceDivisor, 500.0f);
  const uint32_t stage = s.stage();
  w32(s.c, stage + ShaderStage::kColorSource, 6);
  w32(s.c, stage + ShaderStage::kAlphaSource, state.range(0) == 0 ? 0 : 8);
  for (auto _ : state) recomp::call_c<void, kGenerateStageColors>(s.c, stage);
  state.SetItemsProcessed(state.iterations() * kFullBatch);
}
BENCHMARK(BM_GenerateStageColors)->Arg(0)->Arg(1);

// Layer 0 projected through two vectors, layer 1 copied from the lightmap pairs.
void BM_GenerateStageCoords(benchmark::State& state) {
  StageGuest s;
  s.vertexes(kFullBatch);
  const uint32_t stage = s.stage();
  const uint32_t layer0 = stage + ShaderStage::layer(0), layer1 = stage + ShaderStage::layer(1);
  w32(s.c, layer0 + TextureLayer::kCoordSource, 6);
  const float vectors[6] = {0.5f, 0.25f, 0, 0, 0.25f, 0.5f};
  for (uint32_t j = 0; j < 6; ++j) s.g.f32(layer0 + TextureLayer::kCoordSourceVectors + 4 * j, vectors[j]);
  w32(s.c, layer1 + TextureLayer::kImages, 0x4100);
  w32(s.c, layer1 + TextureLayer::kCoordSource, 2);
  for (auto _ : state) recomp::call_c<void, kGenerateStageCoords>(s.c, stage);
  state.SetItemsProcessed(state.iterations() * kFullBatch);
}
BENCHMARK(BM_GenerateStageCoords);

}  // namespace
}  // namespace recomp::engine::testing

BENCHMARK_MAIN();
