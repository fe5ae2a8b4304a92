// The draw-surface sort beside std::sort of the same keys, and the bounds and box tests over
// random volumes against one view.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "engine/renderer/view/view.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kEntries = 65536;
constexpr uint32_t kVolumes = 100000;

std::vector<uint32_t> random_keys() {
  std::mt19937 random(3);
  std::vector<uint32_t> keys(kEntries);
  for (uint32_t& k : keys) k = random();
  return keys;
}

void BM_SortDrawSurfaces(benchmark::State& state) {
  EngineGuest g;
  const std::vector<uint32_t> keys = random_keys();
  const uint32_t entries = g.alloc(8 * kEntries);
  for (auto _ : state) {
    state.PauseTiming();
    for (uint32_t i = 0; i < kEntries; ++i) g.words(entries + 8 * i, {keys[i], i});
    state.ResumeTiming();
    recomp::call_c<void, kSortDrawSurfaces>(g.c, entries, static_cast<int32_t>(kEntries), 8u);
  }
}
BENCHMARK(BM_SortDrawSurfaces);

void BM_StdSortOfTheSameKeys(benchmark::State& state) {
  const std::vector<uint32_t> keys = random_keys();
  std::vector<uint64_t> entries(kEntries);
  for (auto _ : state) {
    state.PauseTiming();
    for (uint32_t i = 0; i < kEntries; ++i) entries[i] = uint64_t{i} << 32 | keys[i];
    state.ResumeTiming();
    std::sort(entries.begin(), entries.end(), [](uint64_t a, uint64_t b) { return uint32_t(a) < uint32_t(b); });
    benchmark::DoNotOptimize(entries.data());
  }
}
BENCHMARK(BM_StdSortOfTheSameKeys);

// A view of 90 degrees at the origin looking along x, and random volumes around it.
struct Volumes {
  EngineGuest g;
  uint32_t boxes = 0, centres = 0;
  std::vector<float> radii;
  Volumes() {
    std::memset(guest_span(g.c, kCurrentView, ViewRecord::kSize), 0, ViewRecord::kSize);
    for (uint32_t i = 0; i < 3; ++i) g.f32(kCurrentView + ViewRecord::kView + Orientation::kAxis + 16 * i, 1.0f);
    g.f32(kCurrentView + ViewRecord::kFovX, 90.0f);
    g.f32(kCurrentView + ViewRecord::kFovY, 90.0f);
    recomp::call_c<void>(g.c, kSetupWorldOrientation.address);
    recomp::call_c<void, kSetupFrustumAndFog>(g.c);
    std::mt19937 random(9);
    std::uniform_real_distribution<float> coordinate(-1000, 1000), size(1, 100);
    boxes = g.alloc(24 * kVolumes);
    centres = g.alloc(12 * kVolumes);
    for (uint32_t n = 0; n < kVolumes; ++n) {
      for (uint32_t i = 0; i < 3; ++i) {
        const float a = coordinate(random), s = size(random);
        g.f32(boxes + 24 * n + 4 * i, a);
        g.f32(boxes + 24 * n + 12 + 4 * i, a + s);
        g.f32(centres + 12 * n + 4 * i, a);
      }
      radii.push_back(size(random));
    }
  }
};

void BM_TestBoundsAgainstView(benchmark::State& state) {
  Volumes v;
  for (auto _ : state)
    for (uint32_t n = 0; n < kVolumes; ++n)
      benchmark::DoNotOptimize(recomp::call_c<int32_t, kTestBoundsAgainstView>(v.g.c, v.centres + 12 * n, v.radii[n]));
}
BENCHMARK(BM_TestBoundsAgainstView);

void BM_TestSurfaceAgainstView(benchmark::State& state) {
  Volumes v;
  for (auto _ : state)
    for (uint32_t n = 0; n < kVolumes; ++n)
      benchmark::DoNotOptimize(recomp::call_c<int32_t, kTestSurfaceAgainstView>(v.g.c, v.boxes + 24 * n));
}
BENCHMARK(BM_TestSurfaceAgainstView);

}  // namespace
}  // namespace recomp::engine::testing

BENCHMARK_MAIN();
