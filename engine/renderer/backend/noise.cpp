// Four-dimensional value noise: linear interpolation between the values of the 16 lattice points
// around a position and time, hashed through the permutation table (period 256 in every axis).
#include "engine/globals.h"
#include "engine/renderer/backend/batches.h"
#include "engine/renderer/backend/batches_internal.h"
#include "modules/crt/api.h"

namespace recomp::engine {

namespace noise {

using Crt = crt::api<crt::EngineCrt>;

uint32_t permuted(const CpuContext& c, int32_t sum) {
  return r32(c, kNoisePermutation + 4 * (static_cast<uint32_t>(sum) & 255));
}

struct Axis {
  int32_t cell;
  float fraction;
};

Axis split(CpuContext& c, float u) {
  const double f = Crt::floor(c, u);
  const int32_t cell = batches::truncate(c, f);
  return {cell, static_cast<float>(static_cast<double>(u) - cell)};
}

}  // namespace noise

double EvaluateNoise(CpuContext& c, float x, float y, float z, float t) {
  using noise::permuted;
  const noise::Axis ax = noise::split(c, x), ay = noise::split(c, y), az = noise::split(c, z), at = noise::split(c, t);
  const double one = ldf(c, kFloatOne);
  const auto gx = static_cast<float>(one - ax.fraction);
  const auto gy = static_cast<float>(one - ay.fraction);
  const auto gz = static_cast<float>(one - az.fraction);
  const double fx = ax.fraction, fy = ay.fraction, fz = az.fraction, ft = at.fraction;

  float value[2];
  for (int32_t i = 0; i < 2; ++i) {
    const uint32_t pt = permuted(c, at.cell + i);
    auto lattice = [&](int32_t p, int32_t q, int32_t r) {
      const uint32_t pz = permuted(c, az.cell + r + static_cast<int32_t>(pt));
      const uint32_t py = permuted(c, ay.cell + q + static_cast<int32_t>(pz));
      const uint32_t px = permuted(c, ax.cell + p + static_cast<int32_t>(py));
      return ldf(c, kNoiseValues + 4 * px);
    };
    const double l0 = gx * lattice(0, 0, 0) + fx * lattice(1, 0, 0);
    const double l1 = gx * lattice(0, 1, 0) + fx * lattice(1, 1, 0);
    const double front = gy * l0 + fy * l1;
    const double m0 = gx * lattice(0, 0, 1) + fx * lattice(1, 0, 1);
    const double m1 = gx * lattice(0, 1, 1) + fx * lattice(1, 1, 1);
    const double back = gy * m0 + fy * m1;
    value[i] = static_cast<float>(gz * front + fz * back);
  }
  return (one - ft) * value[0] + ft * value[1];
}

}  // namespace recomp::engine
