// Benchmarks of math.h: each routine through its guest entry (by address, and direct) beside a
// plain call of its typed body.
#include <benchmark/benchmark.h>

#include <numbers>

#include "game/framework/profile.h"
#include "modules/framework/math.h"
#include "modules/framework/testing/module_guest.h"

namespace {

using recomp::fw::Maths;
using recomp::game::GameFw;
constexpr recomp::fw::MathProfile kMath = GameFw::kMath;

struct Guest {
  Guest() {
    g.f64(recomp::game::kAngleToRadians, std::numbers::pi / 180);
    angles = g.alloc(12);
    g.f32(angles, 10);
    g.f32(angles + 4, 20);
    g.f32(angles + 8, 30);
    axis = g.alloc(36);
    vector = g.alloc(12);
  }
  void reset_vector() {
    g.f32(vector, 3);
    g.f32(vector + 4, 4);
    g.f32(vector + 8, 12);
  }
  recomp::fw::testing::ModuleGuest<GameFw> g;
  uint32_t angles = 0, axis = 0, vector = 0;
};

void BM_EulerToAxisVectorsByAddress(benchmark::State& state) {
  Guest t;
  for (auto _ : state) recomp::call_c(t.g.c, kMath.euler_to_axis_vectors, t.angles, t.axis);
  benchmark::DoNotOptimize(recomp::r32(t.g.c, t.axis));
}
void BM_EulerToAxisVectorsEntry(benchmark::State& state) {
  Guest t;
  for (auto _ : state) recomp::call_c<void, recomp::fw::kEulerToAxisVectors<GameFw>>(t.g.c, t.angles, t.axis);
  benchmark::DoNotOptimize(recomp::r32(t.g.c, t.axis));
}
void BM_EulerToAxisVectorsBody(benchmark::State& state) {
  Guest t;
  for (auto _ : state) Maths<GameFw>::EulerToAxisVectors(t.g.c, t.angles, t.axis);
  benchmark::DoNotOptimize(recomp::r32(t.g.c, t.axis));
}

void BM_Vec3MakeUnitByAddress(benchmark::State& state) {
  Guest t;
  for (auto _ : state) {
    t.reset_vector();
    benchmark::DoNotOptimize(recomp::call_c<double>(t.g.c, kMath.vec3_make_unit, t.vector));
  }
}
void BM_Vec3MakeUnitEntry(benchmark::State& state) {
  Guest t;
  for (auto _ : state) {
    t.reset_vector();
    benchmark::DoNotOptimize(recomp::call_c<double, recomp::fw::kVec3MakeUnit<GameFw>>(t.g.c, t.vector));
  }
}
void BM_Vec3MakeUnitBody(benchmark::State& state) {
  Guest t;
  for (auto _ : state) {
    t.reset_vector();
    benchmark::DoNotOptimize(Maths<GameFw>::Vec3MakeUnit(t.g.c, t.vector));
  }
}

BENCHMARK(BM_EulerToAxisVectorsByAddress);
BENCHMARK(BM_EulerToAxisVectorsEntry);
BENCHMARK(BM_EulerToAxisVectorsBody);
BENCHMARK(BM_Vec3MakeUnitByAddress);
BENCHMARK(BM_Vec3MakeUnitEntry);
BENCHMARK(BM_Vec3MakeUnitBody);

}  // namespace
