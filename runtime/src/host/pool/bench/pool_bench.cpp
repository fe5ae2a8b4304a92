#include <benchmark/benchmark.h>

#include "runtime/src/host/pool/worker_pool.h"

namespace {

// The cost of one broadcast and wait, which the rasteriser pays per flush.
void BM_PoolRunEmptyJob(benchmark::State& state) {
  recomp::WorkerPool pool(static_cast<size_t>(state.range(0)));
  for (auto _ : state) recomp::pool_run(pool, [](void*) {}, nullptr);
}
BENCHMARK(BM_PoolRunEmptyJob)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
