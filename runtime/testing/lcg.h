#pragma once
// Deterministic numbers for generated scenes: the same seed gives the same scene on every run.
#include <cstdint>

namespace recomp::testing {

class Lcg {
 public:
  explicit Lcg(uint32_t seed) : state_(seed) {}
  uint32_t next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  float uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(next() % 65536) / 65535.0f; }

 private:
  uint32_t state_;
};

}  // namespace recomp::testing
