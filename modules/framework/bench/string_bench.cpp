// Benchmarks of string.h through guest entries.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "cgame/framework/profile.h"
#include "modules/framework/testing/module_guest.h"

namespace recomp::fw::string_bench {

// The client game's command and HUD code builds texts one character at a time through
// operator+=: the buffer grows every 20 characters.
void StringAppendCharacters(benchmark::State& state) {
  testing::ModuleGuest<cgame::CgameFw> g;
  constexpr const StringProfile& S = cgame::CgameFw::kString;
  const uint32_t w = g.alloc(String::kSize);
  for (auto _ : state) {
    g.call_this<uint32_t>(S.construct, w);
    for (uint32_t i = 0; i < 1000; ++i) g.call_this<uint32_t>(S.append_char, w, 'a' + i % 26);
    benchmark::DoNotOptimize(r32(g.c, w));
    g.call_this<void>(S.destroy, w);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(StringAppendCharacters);

}  // namespace recomp::fw::string_bench
