// The box-against-plane classification by sign bits beside a plain test of all eight corners,
// both over the same random boxes and planes in guest memory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/testing/engine_guest.h"
#include "engine/utilities/maths/maths.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kCases = 256;

// Boxes (mins, maxs) and planes with their sign bits.
struct Scene {
  EngineGuest g;
  uint32_t boxes = 0, planes = 0;

  Scene() {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(-100, 100), direction(-1, 1);
    boxes = g.alloc(24 * kCases);
    planes = g.alloc(Plane::kSize * kCases);
    for (uint32_t n = 0; n < kCases; ++n) {
      for (uint32_t i = 0; i < 3; ++i) {
        const float a = coordinate(random), b = coordinate(random);
        g.f32(boxes + 24 * n + 4 * i, a < b ? a : b);
        g.f32(boxes + 24 * n + 12 + 4 * i, a < b ? b : a);
        g.f32(planes + Plane::kSize * n + 4 * i, direction(random));
      }
      g.f32(planes + Plane::kSize * n + Plane::kDist, coordinate(random));
      recomp::call_c<void, kComputePlaneSignMask>(g.c, planes + Plane::kSize * n);
    }
  }
};

void BM_ClassifyBoxToPlane(benchmark::State& state) {
  Scene s;
  uint32_t n = 0;
  for (auto _ : state) {
    const uint32_t box = s.boxes + 24 * n;
    benchmark::DoNotOptimize(
        recomp::call_c<int32_t, kClassifyBoxToPlane>(s.g.c, box, box + 12, s.planes + Plane::kSize * n));
    n = (n + 1) % kCases;
  }
}
BENCHMARK(BM_ClassifyBoxToPlane);

void BM_EightCornerTest(benchmark::State& state) {
  Scene s;
  uint32_t n = 0;
  for (auto _ : state) {
    const uint32_t box = s.boxes + 24 * n, plane = s.planes + Plane::kSize * n;
    const double dist = ldf(s.g.c, plane + Plane::kDist);
    int32_t side = 0;
    for (uint32_t corner = 0; corner < 8; ++corner) {
      double d = 0;
      for (uint32_t i = 0; i < 3; ++i)
        d += ldf(s.g.c, plane + 4 * i) * ldf(s.g.c, box + ((corner >> i & 1) != 0 ? 0 : 12) + 4 * i);
      side |= d >= dist ? 1 : 2;
    }
    benchmark::DoNotOptimize(side);
    n = (n + 1) % kCases;
  }
}
BENCHMARK(BM_EightCornerTest);

}  // namespace
}  // namespace recomp::engine::testing

BENCHMARK_MAIN();
