#include "runtime/src/host/audio/mixer.h"

#include <SDL3/SDL_init.h>
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/src/host/audio/audio_output.h"
#include "runtime/src/host/audio/tests/audio_test_support.h"

namespace recomp {
namespace {

using testing::CaptureSink;
using testing::FakeClock;
using testing::ScopedEnv;
using testing::TestGuest;

// A 16-bit buffer whose every sample holds value, playing.
SoundBuffer constant_buffer(TestGuest& g, uint32_t bytes, int16_t value, uint32_t channels = 1) {
  SoundBuffer b;
  b.data = g.alloc(bytes);
  for (uint32_t k = 0; k + 1 < bytes; k += 2) w16(g.c, b.data + k, static_cast<uint16_t>(value));
  b.length = bytes;
  b.channels = channels;
  b.bits_per_sample = 16;
  b.frequency = 44100;
  b.playing = true;
  return b;
}

TEST(Mixer, WallClockFramesAndLastMix) {
  TestGuest g;
  AudioState& audio = g.runtime.audio;
  FakeClock::install(audio);
  CaptureSink sink;
  sink.attach(audio, false);

  FakeClock::advance(1.0);
  mix_audio(g.c);
  EXPECT_EQ(sink.frames(), 11025u);  // a quarter of a second at most
  EXPECT_EQ(audio.last_mix, FakeClock::now());

  const auto before = audio.last_mix;
  FakeClock::advance(0.5 / 44100);
  mix_audio(g.c);
  EXPECT_EQ(sink.frames(), 11025u);
  EXPECT_EQ(audio.last_mix, before);  // short intervals add up until they make a frame
  FakeClock::advance(0.6 / 44100);
  mix_audio(g.c);
  EXPECT_EQ(sink.frames(), 11026u);
}

TEST(Mixer, BufferEndsRewindsAndLoops) {
  TestGuest g;
  std::vector<float> frames(2 * 1000);
  float peak = 0;
  SoundBuffer b = constant_buffer(g, 1000, 1000);
  b.frequency = 22050;
  mix_sound_buffer(g.c, b, frames, peak);
  EXPECT_DOUBLE_EQ(b.position, 1000.0);
  EXPECT_TRUE(b.playing);
  std::fill(frames.begin(), frames.end(), 0.0f);
  mix_sound_buffer(g.c, b, frames, peak);
  EXPECT_FALSE(b.playing);
  EXPECT_EQ(b.position, 0.0);
  EXPECT_EQ(frames[0], 0.0f);

  // Looping: 500 frames at step 0.5 end after 1,000 output frames and go on from the start.
  b.playing = true;
  b.looping = true;
  b.position = 900;
  std::vector<float> more(2 * 200);
  mix_sound_buffer(g.c, b, more, peak);
  EXPECT_TRUE(b.playing);
  EXPECT_DOUBLE_EQ(b.position, 100.0);  // wrapped at 1,000 bytes, then 50 frames on
  EXPECT_NE(more[2 * 199], 0.0f);
}

TEST(Mixer, VolumeAndPanGains) {
  struct Case {
    int32_t volume;
    int32_t pan;
    double left;
    double right;
  };
  const Case cases[] = {
      {0, 0, 1, 1},
      {-10000, 0, 1e-5, 1e-5},
      {-20000, 0, 1e-5, 1e-5},   // the floor
      {2000, 0, 1, 1},           // never amplified
      {10000, 0, 1, 1},
      {0, 10000, 1e-5, 1},
      {0, -10000, 1, 1e-5},
      {-2000, 2000, 0.01, 0.1},
  };
  TestGuest g;
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "volume " << k.volume << " pan " << k.pan);
    SoundBuffer b = constant_buffer(g, 64, 16384);  // 0.5
    b.volume = k.volume;
    b.pan = k.pan;
    std::vector<float> frames(2);
    float peak = 0;
    mix_sound_buffer(g.c, b, frames, peak);
    EXPECT_NEAR(frames[0], 0.5 * k.left, 0.5 * k.left * 1e-6);
    EXPECT_NEAR(frames[1], 0.5 * k.right, 0.5 * k.right * 1e-6);
    EXPECT_EQ(peak, 0.5f);  // the raw sample, before gains
  }
}

TEST(Mixer, PrimaryIsSilentSumsClampAndEightBitMonoOnBothSides) {
  TestGuest g;
  AudioState& audio = g.runtime.audio;
  FakeClock::install(audio);
  CaptureSink sink;
  sink.attach(audio, false);
  audio.buffers[0x100] = constant_buffer(g, 4000, 30000);
  audio.buffers[0x200] = constant_buffer(g, 4000, 30000);
  SoundBuffer primary;
  primary.playing = true;
  primary.length = 4000;
  primary.channels = 2;
  primary.bits_per_sample = 16;
  primary.frequency = 44100;
  audio.buffers[0x300] = primary;
  SoundBuffer eight;
  eight.data = g.alloc(100);
  for (uint32_t k = 0; k < 100; ++k) w8(g.c, eight.data + k, 0);  // (0 - 128) / 128 = -1
  eight.length = 100;
  eight.channels = 1;
  eight.bits_per_sample = 8;
  eight.frequency = 44100;
  eight.playing = true;

  FakeClock::advance(10.0 / 44100);
  mix_audio(g.c);
  ASSERT_EQ(sink.frames(), 10u);
  EXPECT_EQ(sink.samples[0], 1.0f);  // 2 x 0.915, clamped
  EXPECT_EQ(sink.samples[1], 1.0f);
  EXPECT_EQ(audio.buffers[0x300].position, 0.0);  // the primary buffer never moves
  EXPECT_FLOAT_EQ(audio.effects_peak, 30000.0f / 32768.0f);

  audio.buffers.clear();
  audio.buffers[0x400] = eight;
  FakeClock::advance(10.0 / 44100);
  mix_audio(g.c);
  ASSERT_EQ(sink.frames(), 20u);
  EXPECT_EQ(sink.samples[20], -1.0f);
  EXPECT_EQ(sink.samples[21], -1.0f);
}

TEST(Mixer, HeadlessRunsAdvanceAndEndBuffers) {
  ScopedEnv headless("RECOMP_HEADLESS", "");
  TestGuest g;
  AudioState& audio = g.runtime.audio;
  int lookups = 0;
  audio.sdl_lookup = [&](std::string_view) -> void* {
    ++lookups;
    return nullptr;
  };
  open_audio_device(g.runtime);
  EXPECT_EQ(lookups, 0);
  EXPECT_EQ(audio.stream, nullptr);

  FakeClock::install(audio);
  audio.buffers[0x100] = constant_buffer(g, 400, 100);  // 200 frames
  FakeClock::advance(150.0 / 44100);
  mix_audio(g.c);
  EXPECT_DOUBLE_EQ(audio.buffers[0x100].position, 300.0);
  FakeClock::advance(100.0 / 44100);
  mix_audio(g.c);
  EXPECT_FALSE(audio.buffers[0x100].playing);
}

// ---- the queue rule ----

TEST(MixerQueue, FillsToTheTargetAndFollowsRunIntervals) {
  TestGuest g;
  AudioState& audio = g.runtime.audio;
  FakeClock::install(audio);
  CaptureSink sink;
  sink.attach(audio, true);
  audio.buffers[0x100] = constant_buffer(g, 1 << 20, 100);

  // From empty: the first run fills to the smallest target, 50 ms.
  mix_audio(g.c);
  EXPECT_EQ(sink.frames(), 2205u);
  // With the queue at the target nothing is mixed and positions stay.
  const double position = audio.buffers[0x100].position;
  sink.queued_bytes = 8 * 2205;
  FakeClock::advance(0.01);
  mix_audio(g.c);
  EXPECT_EQ(sink.frames(), 2205u);
  EXPECT_EQ(audio.buffers[0x100].position, position);

  // Runs 100 ms apart raise the target to 200 ms.
  for (int k = 0; k < 3; ++k) {
    FakeClock::advance(0.1);
    sink.queued_bytes = 0;
    sink.samples.clear();
    mix_audio(g.c);
  }
  EXPECT_EQ(queue_target_frames(audio), 8820u);
  EXPECT_EQ(sink.frames(), 8820u);

  // Long gaps: the target stops at 250 ms, one run at 11,025 frames.
  FakeClock::advance(2.0);
  sink.samples.clear();
  mix_audio(g.c);
  EXPECT_EQ(sink.frames(), 11025u);

  // Eight short runs later the long interval has left the window.
  for (int k = 0; k < 8; ++k) {
    FakeClock::advance(0.01);
    sink.queued_bytes = 1 << 30;
    mix_audio(g.c);
  }
  EXPECT_EQ(queue_target_frames(audio), 2205u);
}

TEST(MixerQueue, FailingQueryFallsBackToTheWallClock) {
  TestGuest g;
  AudioState& audio = g.runtime.audio;
  FakeClock::install(audio);
  CaptureSink sink;
  sink.attach(audio, true);
  sink.queued_bytes = -1;
  FakeClock::advance(0.1);
  mix_audio(g.c);
  EXPECT_EQ(sink.frames(), 4410u);
}

// ---- the real output path, on SDL's dummy driver ----

TEST(AudioOutput, DummyDriverOpensOnceAndTheQueueStaysBounded) {
  ScopedEnv headless("RECOMP_HEADLESS", std::nullopt);
  ScopedEnv driver("SDL_AUDIO_DRIVER", "dummy");
  TestGuest g;
  AudioState& audio = g.runtime.audio;
  open_audio_device(g.runtime);
  ASSERT_NE(audio.stream, nullptr) << "no SDL3 with a dummy audio driver beside the test";
  ASSERT_NE(audio.put, nullptr);
  SDL_AudioStream* first = audio.stream;
  open_audio_device(g.runtime);
  EXPECT_EQ(audio.stream, first);

  audio.buffers[0x100] = constant_buffer(g, 1 << 20, 1000);
  audio.buffers[0x100].looping = true;
  // The clock jumps a quarter second between runs while the device drains only the milliseconds
  // that really pass: mixing by the clock would pile up seconds of sound, the queue rule keeps
  // the queue at its target (250 ms at most).
  FakeClock::install(audio);
  int most = 0;
  for (int k = 0; k < 16; ++k) {
    FakeClock::advance(0.25);
    mix_audio(g.c);
    most = std::max(most, audio.queued(audio.stream));
  }
  EXPECT_GT(most, 0);
  EXPECT_LE(most, 8 * 11025);
}

TEST(AudioOutput, MissingFunctionGivesUpQuietly) {
  ScopedEnv headless("RECOMP_HEADLESS", std::nullopt);
  TestGuest g;
  AudioState& audio = g.runtime.audio;
  std::vector<std::string> asked;
  audio.sdl_lookup = [&](std::string_view name) -> void* {
    asked.emplace_back(name);
    if (name == "SDL_InitSubSystem") return reinterpret_cast<void*>(+[](SDL_InitFlags) { return true; });
    return nullptr;  // no SDL_OpenAudioDeviceStream
  };
  open_audio_device(g.runtime);
  EXPECT_EQ(audio.stream, nullptr);
  EXPECT_EQ(audio.put, nullptr);
  EXPECT_FALSE(asked.empty());
}

}  // namespace
}  // namespace recomp
