// The GL state cache over a frame's worth of binds and state words: most requests repeat the
// cached value and must cost no GL call.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "engine/globals.h"
#include "engine/renderer/display/display.h"
#include "engine/renderer/display/tests/display_guest.h"
#include "engine/renderer/gl/cells.h"

namespace recomp::engine::testing {
namespace {

// Passes of a frame: opaque world, blended effects, 2D, with repeats as the batches make them.
constexpr std::array<uint32_t, 12> kWords = {0x100, 0x100, 0x100, 0x1100, 0x465, 0x465, 0x422,
                                             0x100, 0x465, 0x10000100, 0x113, 0x465};

void quiet_gl(DisplayGuest& d) {
  for (auto [cell, words] : std::array<std::pair<uint32_t, uint32_t>, 10>{
           {{kGlBindTextureCell, 2}, {kGlEnableCell, 1}, {kGlDisableCell, 1}, {kGlDepthFuncCell, 1}, {kGlBlendFuncCell, 2},
            {kGlDepthMaskCell, 1}, {kGlPolygonModeCell, 2}, {kGlAlphaFuncCell, 2}, {kGlTexParameterfCell, 3},
            {kGlTexEnvfCell, 3}}}) {
    const uint32_t pops = 4 * words;
    w32(d.c, cell, d.g.stub([pops](CpuContext& c) { ret(c, pops); }));
  }
  d.variable(kNoBindVariable, 0);
}

void BM_SetRenderState(benchmark::State& state) {
  DisplayGuest d;
  quiet_gl(d);
  for (auto _ : state)
    for (uint32_t word : kWords) call_c<void, kSetRenderState>(d.c, word);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kWords.size()));
}
BENCHMARK(BM_SetRenderState);

void BM_BindImage(benchmark::State& state) {
  DisplayGuest d;
  quiet_gl(d);
  std::array<uint32_t, 4> images{};
  for (uint32_t k = 0; k < images.size(); ++k) {
    images[k] = d.g.alloc(124);
    w32(d.c, images[k] + 80, 1024 + k);
  }
  constexpr std::array<uint32_t, 12> kOrder = {0, 0, 0, 1, 1, 2, 0, 0, 3, 3, 3, 1};
  for (auto _ : state)
    for (uint32_t k : kOrder) call_c<void, kBindImage>(d.c, images[k]);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kOrder.size()));
}
BENCHMARK(BM_BindImage);

}  // namespace
}  // namespace recomp::engine::testing

BENCHMARK_MAIN();
