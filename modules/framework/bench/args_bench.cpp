// Benchmarks of args.h through guest entries.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "game/framework/profile.h"
#include "modules/framework/argument.h"
#include "modules/framework/testing/module_guest.h"

namespace recomp::fw::args_bench {

using A = EventArgument;

// Handlers read the same argument several times: the first AsFloat of a text argument runs atof,
// later ones return the cached float.
void ArgumentAsFloat(benchmark::State& state, bool cached) {
  testing::ModuleGuest<game::GameFw> g;
  constexpr const ArgsProfile& k = game::GameFw::kArgs;
  g.text(k.empty_text, "");
  g.stub_at(k.is_variable_reference, [](CpuContext& c) {
    c.eax = 0;
    ret(c, 4);
  });
  const uint32_t a = g.alloc(A::kSize);
  g.call_this<uint32_t>(k.construct_from_text, a, g.put_text("12.625"));
  const uint16_t stale = r16(g.c, a + A::kStaleBits);
  for (auto _ : state) {
    if (!cached) w16(g.c, a + A::kStaleBits, stale);
    benchmark::DoNotOptimize(g.call_this<double>(k.as_float, a, 0u));
  }
}
BENCHMARK_CAPTURE(ArgumentAsFloat, First, false);
BENCHMARK_CAPTURE(ArgumentAsFloat, Cached, true);

}  // namespace recomp::fw::args_bench
