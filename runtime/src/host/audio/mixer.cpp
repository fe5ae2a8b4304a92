#include "runtime/src/host/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/audio/audio_output.h"
#include "runtime/src/host/audio/cd_music.h"
#include "runtime/src/host/miles/miles_mix.h"
#include "runtime/src/host/mod/runtime_state.h"

namespace recomp {
namespace {

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

uint64_t wall_clock_frames(double elapsed) {
  const double frames = std::floor(std::min(elapsed, 0.25) * kOutputRate);
  return frames > 0 ? static_cast<uint64_t>(frames) : 0;
}

}  // namespace

uint64_t queue_target_frames(const AudioState& audio) {
  double longest = 0;
  for (uint32_t k = 0; k < std::min<uint32_t>(audio.run_interval_count, 8); ++k)
    longest = std::max(longest, audio.run_intervals[k]);
  const double target = std::clamp(2.0 * longest, 0.05, 0.25);
  return static_cast<uint64_t>(std::floor(target * kOutputRate));
}

uint64_t frames_to_mix(AudioState& audio, std::chrono::steady_clock::time_point now) {
  if (audio.last_run) {
    audio.run_intervals[audio.run_interval_count % 8] = std::max(0.0, seconds(now - *audio.last_run));
    ++audio.run_interval_count;
  }
  audio.last_run = now;

  // While a stream plays, the device's clock decides: the queue is kept near the target, so the
  // delay stays bounded whatever the drift between the device and the system clock.
  if (audio.stream && audio.queued) {
    const int queued = audio.queued(audio.stream);
    if (queued >= 0) {
      audio.last_mix = now;
      const uint64_t held = static_cast<uint64_t>(queued) / 8;
      const uint64_t target = queue_target_frames(audio);
      return held >= target ? 0 : std::min(target - held, kMaxMixFrames);
    }
  }
  const uint64_t frames = wall_clock_frames(seconds(now - audio.last_mix));
  if (frames > 0) audio.last_mix = now;
  return frames;
}

void mix_sound_buffer(const CpuContext& c, SoundBuffer& buffer, std::span<float> frames, float& peak) {
  // Positive volumes would amplify; DirectSound never does.
  const double level = std::pow(10.0, std::clamp(buffer.volume, -10000.0, 0.0) / 2000.0);
  const auto left_gain = static_cast<float>(level * std::pow(10.0, -std::max(buffer.pan, 0.0) / 2000.0));
  const auto right_gain = static_cast<float>(level * std::pow(10.0, std::min(buffer.pan, 0.0) / 2000.0));

  uint32_t block = buffer.channels * buffer.bits_per_sample / 8;
  if (block == 0) block = 1;
  const double end = static_cast<double>(buffer.length) / block;
  double pos = buffer.position / block;
  const double step = buffer.frequency / kOutputRate;
  const uint64_t size = buffer.bits_per_sample / 8;
  const uint64_t stride = size * buffer.channels;
  const uint64_t right_offset = buffer.channels >= 2 ? 1 : 0;
  // The part of the buffer that exists in guest memory, checked once for the run.
  const uint64_t length = std::min<uint64_t>(buffer.length, (uint64_t{1} << 32) - buffer.data);
  const uint8_t* data = guest_span(c, buffer.data, length);
  const uint64_t width = size == 1 ? 1 : 2;
  auto sample_at = [&](uint64_t offset) -> float {
    if (size == 0 || offset + size > length || offset + width > length) return 0.0f;
    if (size == 1) return (static_cast<float>(data[offset]) - 128.0f) / 128.0f;
    const auto v = static_cast<int16_t>(static_cast<uint16_t>(data[offset] | data[offset + 1] << 8));
    return static_cast<float>(v) / 32768.0f;
  };

  const size_t count = frames.size() / 2;
  for (size_t f = 0; f < count; ++f) {
    if (pos >= end) {
      if (buffer.looping) {
        pos -= end;
      } else {
        buffer.playing = false;
        pos = 0;
        break;
      }
    }
    uint64_t i = 0;
    if (pos > 0) i = pos >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint64_t>(pos);
    const float left = sample_at(stride * i);
    const float right = sample_at((buffer.channels * i + right_offset) * size);
    frames[2 * f] += left * left_gain;
    frames[2 * f + 1] += right * right_gain;
    raise_peak(peak, std::fabs(left));
    pos += step;
  }
  buffer.position = pos * block;
}

void mix_audio(CpuContext& c) {
  AudioState& audio = c.runtime->audio;
  const uint64_t frames = frames_to_mix(audio, audio.now());
  if (frames == 0) return;
  std::vector<float> out(2 * frames, 0.0f);
  float peak = 0.0f;

  std::vector<uint32_t> keys;
  for (const auto& [address, buffer] : audio.buffers)
    if (buffer.playing && buffer.data != 0) keys.push_back(address);
  for (uint32_t key : keys) mix_sound_buffer(c, audio.buffers.at(key), out, peak);

  mix_miles_samples(c.runtime->miles, out, peak);
  raise_peak(audio.effects_peak, peak);
  raise_peak(audio.music_peak, mix_cd_music(c, out));

  if (audio.put) {
    for (float& v : out) v = std::clamp(v, -1.0f, 1.0f);
    audio.put(audio.stream, out.data(), static_cast<int>(8 * frames));
  }
}

}  // namespace recomp
