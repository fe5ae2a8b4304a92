// Voices the game thread can afford: one second of output (44,100 frames) mixed with N voices
// of each kind. The rate counter "voices_per_real_time" is N seconds of audio per wall second.
#include <benchmark/benchmark.h>

#include <memory>

#include "runtime/src/host/audio/mixer.h"
#include "runtime/src/host/miles/miles_mix.h"
#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

constexpr size_t kFrames = 44100;

std::shared_ptr<const DecodedSound> tone(size_t frames) {
  auto s = std::make_shared<DecodedSound>();
  s->samples.resize(frames);
  for (size_t k = 0; k < frames; ++k) s->samples[k] = static_cast<float>(k % 100) / 100.0f - 0.5f;
  s->channels = 1;
  s->rate = 22050;
  return s;
}

void report(benchmark::State& state) {
  state.counters["voices_per_real_time"] =
      benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}

void miles_voices(benchmark::State& state, bool positional) {
  MilesState miles;
  const auto sound = tone(22050);
  for (int64_t v = 0; v < state.range(0); ++v) {
    MilesSample& s = miles.samples[static_cast<uint32_t>(v)];
    s.sound = sound;
    s.channels = 1;
    s.rate = 22050;
    s.loop_count = 0;
    s.status = kMilesStatusPlaying;
    s.is_3d = positional;
    s.position_3d = {static_cast<float>(v % 7), 0.0f, 3.0f};
    s.pan = static_cast<float>(v % 5) / 4.0f;
  }
  std::vector<float> frames(2 * kFrames);
  for (auto _ : state) {
    float peak = 0;
    mix_miles_samples(miles, frames, peak);
    benchmark::DoNotOptimize(frames.data());
  }
  report(state);
}

void BM_Miles3dVoices(benchmark::State& state) { miles_voices(state, true); }
void BM_Miles2dVoices(benchmark::State& state) { miles_voices(state, false); }

void BM_DirectSoundVoices(benchmark::State& state) {
  testing::TestGuest g;
  std::vector<SoundBuffer> buffers;
  for (int64_t v = 0; v < state.range(0); ++v) {
    SoundBuffer b;
    b.length = 88200;
    b.data = g.alloc(b.length);
    b.channels = 2;
    b.bits_per_sample = 16;
    b.frequency = 22050;
    b.volume = -600;
    b.pan = static_cast<double>(v % 3) * 500;
    b.playing = true;
    b.looping = true;
    buffers.push_back(b);
  }
  std::vector<float> frames(2 * kFrames);
  for (auto _ : state) {
    float peak = 0;
    for (SoundBuffer& b : buffers) mix_sound_buffer(g.c, b, frames, peak);
    benchmark::DoNotOptimize(frames.data());
  }
  report(state);
}

BENCHMARK(BM_Miles3dVoices)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Miles2dVoices)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DirectSoundVoices)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace recomp

BENCHMARK_MAIN();
