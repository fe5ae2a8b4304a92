// The upload's pixel routines on a 1,024 x 1,024 picture.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/globals.h"
#include "engine/renderer/images/images.h"
#include "engine/renderer/images/tests/images_guest.h"

namespace recomp::engine::testing {
namespace {

constexpr int32_t kSide = 1024;

void BM_ResamplePixels(benchmark::State& state) {
  ImagesGuest g;
  const int32_t from = kSide - 24;
  const uint32_t in = g.alloc(static_cast<uint32_t>(from * from * 4)), out = g.alloc(kSide * kSide * 4);
  for (auto _ : state) recomp::call_c<void, kResamplePixels>(g.c, in, from, from, out, kSide, kSide);
}
BENCHMARK(BM_ResamplePixels);

void BM_HalvePixels(benchmark::State& state) {
  ImagesGuest g;
  g.set_int(kSimpleMipReductionVariable, static_cast<int32_t>(state.range(0)));
  const uint32_t pixels = g.alloc(kSide * kSide * 4);
  for (auto _ : state) recomp::call_c<void, kHalvePixels>(g.c, pixels, kSide, kSide);
}
BENCHMARK(BM_HalvePixels)->Arg(0)->Arg(1);

}  // namespace
}  // namespace recomp::engine::testing

BENCHMARK_MAIN();
