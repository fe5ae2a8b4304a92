// Benchmarks of tokenizer.h through guest entries.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "game/framework/profile.h"
#include "modules/framework/testing/module_guest.h"
#include "modules/framework/tokenizer.h"

namespace recomp::fw::testing {
namespace {

// One MiB of words, quoted texts, braces and both kinds of comment, read token by token.
void BM_ParseTextToken(benchmark::State& state) {
  ModuleGuest<game::GameFw> g;
  const std::string piece =
      "classname \"func door\" // a line comment\n"
      "{ origin \"128 -64 32\" /* a block\ncomment */ spawnflags 4 }\n"
      "targetname door_1 angle 90 \"a longer quoted text with blanks\"\n";
  std::string text;
  while (text.size() + piece.size() <= (1u << 20)) text += piece;
  const uint32_t start = g.put_text(text);
  const uint32_t position = g.alloc(4);
  const uint32_t parse = game::GameFw::kTokenizer.parse_text_token;
  int64_t tokens = 0;
  for (auto _ : state) {
    w32(g.c, position, start);
    while (r32(g.c, position) != 0) {
      benchmark::DoNotOptimize(g.call_c<uint32_t>(parse, position, 1u));
      ++tokens;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseTextToken)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace recomp::fw::testing
