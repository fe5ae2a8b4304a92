// A tracked allocation and its release beside the bare guest heap they stand on.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/testing/engine_guest.h"
#include "engine/utilities/memory/memory.h"
#include "runtime/src/host/mod/guest_heap.h"

namespace recomp::engine::testing {
namespace {

void BM_TrackedAllocateAndFree(benchmark::State& state) {
  EngineGuest g;
  const auto size = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    const uint32_t p = recomp::call_c<uint32_t, kAllocateMemory>(g.c, size, int32_t{7});
    recomp::call_c<void, kFreeMemory>(g.c, p);
  }
}
BENCHMARK(BM_TrackedAllocateAndFree)->Arg(64)->Arg(4096);

void BM_GuestHeapAllocateAndFree(benchmark::State& state) {
  EngineGuest g;
  const auto size = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    const uint32_t p = guest_heap_alloc(g.c, size + 20);
    guest_heap_free(g.c, p);
  }
}
BENCHMARK(BM_GuestHeapAllocateAndFree)->Arg(64)->Arg(4096);

}  // namespace
}  // namespace recomp::engine::testing

BENCHMARK_MAIN();
