#include "runtime/src/host/miles/miles_mix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace recomp {
namespace {

std::shared_ptr<const DecodedSound> sound_of(std::vector<float> samples, uint64_t channels, double rate) {
  auto s = std::make_shared<DecodedSound>();
  s->samples = std::move(samples);
  s->channels = channels;
  s->rate = rate;
  return s;
}

MilesSample playing(std::shared_ptr<const DecodedSound> sound) {
  MilesSample s;
  s.channels = sound->channels;
  s.rate = sound->rate;
  s.sound = std::move(sound);
  s.status = kMilesStatusPlaying;
  return s;
}

size_t sounding_frames(const std::vector<float>& frames) {
  size_t n = 0;
  for (size_t f = 0; f < frames.size() / 2; ++f) n += frames[2 * f] != 0.0f;
  return n;
}

TEST(MilesMix, PlaysOnceLoopsForEverOrNTimes) {
  struct Case {
    uint32_t loop_count;
    size_t out_frames;
    size_t sounding;
    uint32_t status;
  };
  const Case cases[] = {
      {1, 3000, 2000, kMilesStatusDone},
      {0, 9000, 9000, kMilesStatusPlaying},
      {3, 9000, 6000, kMilesStatusDone},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "loop count " << k.loop_count);
    MilesState miles;
    miles.samples[1] = playing(sound_of(std::vector<float>(1000, 0.5f), 1, 22050));
    miles.samples[1].loop_count = k.loop_count;
    std::vector<float> frames(2 * k.out_frames);
    float peak = 0;
    mix_miles_samples(miles, frames, peak);
    EXPECT_EQ(sounding_frames(frames), k.sounding);
    EXPECT_EQ(miles.samples[1].status, k.status);
    EXPECT_FLOAT_EQ(frames[0], 0.5f * 0.6f);  // centred, master and volume full: base 0.6
    EXPECT_FLOAT_EQ(frames[1], 0.5f * 0.6f);
    EXPECT_EQ(peak, 0.5f);
  }
}

TEST(MilesMix, LoopBlockKeepsTheOvershoot) {
  MilesState miles;
  std::vector<float> ramp(1000);
  for (size_t k = 0; k < ramp.size(); ++k) ramp[k] = static_cast<float>(k) / 1000.0f;
  miles.samples[1] = playing(sound_of(ramp, 1, 30870));  // step 0.7
  MilesSample& s = miles.samples[1];
  s.loop_count = 0;
  s.loop_start = 200;
  s.loop_end = 600;
  s.loop_end_set = true;
  std::vector<float> frames(2 * 5000);
  float peak = 0;
  mix_miles_samples(miles, frames, peak);
  // Frame 858 would be at 600.6: it plays 200.6, that is sample 200.
  EXPECT_FLOAT_EQ(frames[2 * 857], ramp[599] * 0.6f);
  EXPECT_FLOAT_EQ(frames[2 * 858], ramp[200] * 0.6f);
  EXPECT_FLOAT_EQ(frames[2 * 859], ramp[201] * 0.6f);
  for (size_t f = 858; f < 5000; ++f) {
    ASSERT_GE(frames[2 * f], ramp[200] * 0.6f) << f;
    ASSERT_LT(frames[2 * f], ramp[600] * 0.6f) << f;
  }
  EXPECT_GE(s.position, 200.0);
  EXPECT_LT(s.position, 600.0);
}

TEST(MilesMix, PositionalGains) {
  struct Case {
    const char* what;
    MilesVector position;
    float max_distance;
    double left;   // of base
    double right;
  };
  const Case cases[] = {
      {"at the listener", {0, 0, 0}, 1e9f, 2.0 / 3, 2.0 / 3},
      {"inside the minimum, ahead", {0, 0, 0.5f}, 1e9f, 2.0 / 3, 2.0 / 3},
      {"distance 5 ahead", {0, 0, 5}, 1e9f, 0.2 * 2 / 3, 0.2 * 2 / 3},
      {"straight to the right", {3, 0, 0}, 1e9f, 1.0 / 3 / 3, 1.0 / 3},
      {"straight to the left", {-1, 0, 0}, 1e9f, 1.0, 1.0 / 3},
      {"beyond the maximum", {0, 0, 50}, 10.0f, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    MilesState miles;
    miles.samples[1] = playing(sound_of(std::vector<float>(100, 0.5f), 1, 44100));
    MilesSample& s = miles.samples[1];
    s.is_3d = true;
    s.position_3d = k.position;
    s.max_distance = k.max_distance;
    std::vector<float> frames(2 * 100);
    float peak = 0;
    mix_miles_samples(miles, frames, peak);
    EXPECT_NEAR(frames[0], 0.5 * 0.6 * k.left, 1e-6);
    EXPECT_NEAR(frames[1], 0.5 * 0.6 * k.right, 1e-6);
    EXPECT_EQ(s.position, 100.0);  // silent or not, it advances
    frames.assign(2, 0.0f);
    mix_miles_samples(miles, frames, peak);
    EXPECT_EQ(s.status, kMilesStatusDone);  // and ends on time
  }
}

TEST(MilesMix, SampleWithoutSoundAndLongSamples) {
  MilesState miles;
  MilesSample silent;
  silent.status = kMilesStatusPlaying;
  miles.samples[1] = silent;
  miles.samples[2] = playing(sound_of(std::vector<float>(2000000), 2, 44100));  // 22.7 s
  miles.samples[3] = playing(sound_of(std::vector<float>(1700000), 2, 44100));  // 19.3 s
  EXPECT_EQ(count_long_samples(miles), 1u);
  std::vector<float> frames(2 * 10);
  float peak = 0;
  mix_miles_samples(miles, frames, peak);
  EXPECT_EQ(miles.samples[1].status, kMilesStatusPlaying);
}

}  // namespace
}  // namespace recomp
