// Lookup among 1,000 registered names, and indexing a large script set.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engine/renderer/shader_registry/shader_registry.h"
#include "engine/renderer/shader_registry/tests/registry_guest.h"
#include "engine/utilities/memory/memory.h"

namespace recomp::engine::testing {
namespace {

ScriptFiles script_set(int files, int names_per_file) {
  ScriptFiles out;
  for (int f = 0; f < files; ++f) {
    std::string text;
    for (int n = 0; n < names_per_file; ++n)
      text += "shader/n" + std::to_string(f * names_per_file + n) + "\n{\n  { map x.tga }\n}\n";
    out.push_back({"f" + std::to_string(f) + ".shd", text});
  }
  return out;
}

void BM_LookUpShader(benchmark::State& state) {
  StartedGuest g(script_set(10, 100));
  std::vector<uint32_t> names;
  for (int i = 0; i < 1000; ++i) {
    names.push_back(g.put_text("shader/n" + std::to_string(i)));
    g.call_c<uint32_t>(static_cast<uint32_t>(kLookUpShader.address), names.back(), -1, 1, 1, 1);
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(recomp::call_c<uint32_t, kLookUpShader>(g.c, names[i], -1, 1, 1, 1));
    i = (i + 1) % names.size();
  }
}
BENCHMARK(BM_LookUpShader);

void BM_BuildShaderTextIndex(benchmark::State& state) {
  StartedGuest g(script_set(200, 50));
  for (auto _ : state) {
    recomp::call_c<void, kFreeShaderNames>(g.c);
    recomp::call_c<void, kFreeMemoryByTag>(g.c, memory_tag::kLevel);
    recomp::call_c<void, kBuildShaderTextIndex>(g.c);
  }
}
BENCHMARK(BM_BuildShaderTextIndex);

}  // namespace
}  // namespace recomp::engine::testing

BENCHMARK_MAIN();
