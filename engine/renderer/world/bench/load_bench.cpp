// LoadLevelGeometry of a map of 20,000 surfaces: the header and the seventeen lump reads, shader
// entries, planes, two lightmaps, visibility rows, the light grid and 1,000 lights with their
// leaf lists, with the real surface, tree, fog and submodel loaders: the extra surfaces are faces
// over the first wall's points. Only the shader lookup and the patch grid builder stand in.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/renderer/world/tests/load_guest.h"

namespace recomp::engine::testing {
namespace {

MapWriter synthetic_map() {
  MapWriter m = box_room();
  for (int32_t k = BoxRoom::kSurfaces; k < 20000; ++k)
    m.surface({.shader = k % BoxRoom::kShaders, .vertex_count = 4, .index_count = 6, .lightmap = k % 2});
  for (int32_t k = 0; k < 2000; ++k) m.plane(0, 0, 1, static_cast<float>(k));
  MapBytes rows(256 * 32, 0xff);
  m.visibility(256, 32, rows);
  m.lumps[17].clear();
  m.lumps[18].clear();
  for (int32_t k = 0; k < 1000; ++k) m.light({.origin = {static_cast<float>(k), 0, 0}, .leaf = k % 2});
  std::vector<int32_t> lists;
  for (int32_t leaf = 0; leaf < 2; ++leaf) {
    for (int32_t k = leaf; k < 1000; k += 2) lists.push_back(k);
    lists.push_back(-1);
  }
  m.leaf_lights(lists);
  return m;
}

void BM_LoadLevelGeometry(benchmark::State& state) {
  LoadGuest t{kWholeLoad};
  t.keep_bytes = false;
  t.files["maps/big.map"] = synthetic_map().bytes();
  const uint32_t name = t.g.put_text("maps/big.map");
  for (auto _ : state) {
    state.PauseTiming();
    t.set(kImageCount, 0);  // the lightmap images take the same records again
    t.log.clear();
    t.uploads.clear();
    t.shader_names.clear();
    t.grids.clear();
    t.release_level_memory();
    t.set(kRenderModelCount, 0);  // the submodels take the same render models again
    state.ResumeTiming();
    t.g.call_c<void>(static_cast<uint32_t>(kLoadLevelGeometry.address), name);
  }
}
BENCHMARK(BM_LoadLevelGeometry)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace recomp::engine::testing

BENCHMARK_MAIN();
