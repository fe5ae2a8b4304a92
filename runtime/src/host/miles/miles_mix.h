#pragma once
// The sound library as a source of the mixer.
#include <cstdint>
#include <span>

#include "runtime/src/host/miles/miles_state.h"

namespace recomp {

// Adds every playing sample to the stereo frames (left, right interleaved), advancing positions,
// loops and counts; raises peak with the largest raw left sample.
void mix_miles_samples(MilesState& miles, std::span<float> frames, float& peak);

// Playing samples whose sound lasts longer than 20 seconds.
uint64_t count_long_samples(const MilesState& miles);

// The peak rule of the mixer: a NaN held value is replaced.
inline void raise_peak(float& peak, float value) {
  if (peak != peak || value > peak) peak = value;
}

}  // namespace recomp
