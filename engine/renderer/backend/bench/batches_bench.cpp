// FlushBatch of a full batch (999 vertexes, one strip of 997 triangles) through the recording GL
// table, by primitive mode: one glDrawElements, strips of glArrayElement, strips of EmitBatchVertex.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/renderer/backend/tests/batches_guest.h"

namespace recomp::engine::testing {
namespace {

void BM_FlushBatch(benchmark::State& state) {
  BatchGuest b;
  const auto mode = static_cast<int32_t>(state.range(0));
  b.set_variable(b.primitive, mode);
  if (mode == 0) b.stdcall(kGlLockArraysEXTCell, "lock", 2);
  // The stage function draws the batch's indexes once.
  const uint32_t stage = b.g.stub([](CpuContext& cx) {
    call_c<void, kDrawBatchElements>(cx, static_cast<int32_t>(r32(cx, TB::at(TB::kNumIndexes))), TB::kAddress);
    ret(cx);
  });
  b.g.call_c<void>(kStartBatch.address, b.shader(stage), 0);
  std::vector<uint32_t> indexes;
  for (uint32_t i = 0; i + 2 < 999; ++i) {
    const uint32_t odd = i & 1;
    indexes.insert(indexes.end(), {i + odd, i - odd + 1, i + 2});
  }
  b.fill(999, indexes);
  const auto count = static_cast<int32_t>(indexes.size());
  for (auto _ : state) {
    b.set_field(TB::kNumIndexes, count);
    b.g.call_c<void>(kFlushBatch.address);
    benchmark::DoNotOptimize(b.calls.size());
    b.calls.clear();
  }
  state.SetItemsProcessed(state.iterations() * 999);
}
BENCHMARK(BM_FlushBatch)->Arg(0)->Arg(1)->Arg(3);

}  // namespace
}  // namespace recomp::engine::testing

BENCHMARK_MAIN();
