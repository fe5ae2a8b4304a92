#include "runtime/src/host/miles/miles_mix.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace recomp {
namespace {

struct Gains {
  float left;
  float right;
};

double or_one(double factor) { return std::isnan(factor) ? 1.0 : factor; }

Gains sample_gains(const MilesState& miles, const MilesSample& s) {
  const float base = miles.master_volume * s.volume * 0.6f;
  if (!s.is_3d) {
    const double k = std::clamp(static_cast<double>(s.pan), 0.0, 1.0);
    return {static_cast<float>(base * or_one(std::min(2.0 * (1.0 - k), 1.0))),
            static_cast<float>(base * or_one(std::min(2.0 * k, 1.0)))};
  }
  const double dx = double{s.position_3d.x} - miles.listener_position.x;
  const double dy = double{s.position_3d.y} - miles.listener_position.y;
  const double dz = double{s.position_3d.z} - miles.listener_position.z;
  const double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (dist > s.max_distance) return {0.0f, 0.0f};
  const double a = or_one(dist <= s.min_distance ? 1.0 : s.min_distance / dist);
  const MilesVector& up = miles.listener_up;
  const MilesVector& front = miles.listener_front;
  const double rx = double{up.y} * front.z - double{up.z} * front.y;
  const double ry = double{up.z} * front.x - double{up.x} * front.z;
  const double rz = double{up.x} * front.y - double{up.y} * front.x;
  const double r_length = std::sqrt(rx * rx + ry * ry + rz * rz);
  double cosine = 0.0;
  if (!(dist <= 0.001)) cosine = (dx * rx + dy * ry + dz * rz) / (dist * std::max(r_length, 0.000001));
  // A NaN direction stays NaN here and each side's factor then counts as 1.
  const double half = (std::clamp(cosine, -1.0, 1.0) + 1.0) / 2.0;
  const double left = or_one(std::min(1.0 - 2.0 * half / 3.0, 1.0));
  const double right = or_one(std::min(1.0 - 2.0 * (1.0 - half) / 3.0, 1.0));
  return {static_cast<float>(base * a * left), static_cast<float>(base * a * right)};
}

uint64_t saturating_index(double position) {
  if (!(position > 0)) return 0;
  if (position >= 18446744073709551615.0) return UINT64_MAX;
  return static_cast<uint64_t>(position);
}

void mix_one(MilesSample& s, const Gains& gains, std::span<float> frames, float& peak) {
  const DecodedSound& sound = *s.sound;
  const uint64_t channels = std::max<uint64_t>(sound.channels, 1);
  const std::vector<float>& data = sound.samples;
  const double frame_count = static_cast<double>(data.size() / channels);
  double end = s.loop_end_set ? std::min(s.loop_end, frame_count) : frame_count;
  double start = s.loop_start;
  if (!(end >= 1 && start < end)) {
    start = 0;
    end = frame_count;
  }
  const double step = s.rate / 44100.0;
  double position = s.position;
  const size_t out_frames = frames.size() / 2;
  for (size_t f = 0; f < out_frames; ++f) {
    if (s.loop_count != 1 && position >= end) {
      if (s.loop_count >= 2) --s.loop_count;
      position = position + start - end;
      if (std::isnan(position) || position > end - 1) position = end - 1;
      if (position < 0) position = 0;
    }
    if (position >= frame_count) {
      s.status = kMilesStatusDone;
      break;
    }
    const uint64_t i = saturating_index(position) * channels;
    // position < frame count keeps both reads inside the sound
    const float left = data[i];
    const float right = data[i + channels - 1];
    frames[2 * f] += left * gains.left;
    frames[2 * f + 1] += right * gains.right;
    raise_peak(peak, std::fabs(left));
    position += step;
  }
  s.position = position;
}

}  // namespace

void mix_miles_samples(MilesState& miles, std::span<float> frames, float& peak) {
  std::vector<uint32_t> playing;
  for (const auto& [handle, sample] : miles.samples)
    if (sample.status == kMilesStatusPlaying) playing.push_back(handle);
  for (uint32_t handle : playing) {
    MilesSample& s = miles.samples.at(handle);
    if (!s.sound) continue;
    mix_one(s, sample_gains(miles, s), frames, peak);
  }
}

uint64_t count_long_samples(const MilesState& miles) {
  uint64_t count = 0;
  for (const auto& [handle, s] : miles.samples) {
    if (s.status != kMilesStatusPlaying || !s.sound) continue;
    const uint64_t frames = s.sound->samples.size() / std::max<uint64_t>(s.sound->channels, 1);
    if (static_cast<double>(frames) / s.sound->rate > 20.0) ++count;
  }
  return count;
}

}  // namespace recomp
