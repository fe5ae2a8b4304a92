#include "runtime/src/host/miles/miles.h"

#include <gtest/gtest.h>

#include "runtime/src/host/audio/tests/audio_test_support.h"

namespace recomp {
namespace {

using testing::capture_stdout;
using testing::TestGuest;

// A guest with the sound library's names bound as the engine binds them.
struct MilesGuest {
  TestGuest g;
  uint32_t bind(std::string_view name) { return resolve_miles(g.c.thunks, name); }
  template <class... A>
  uint32_t call(std::string_view name, A... args) {
    return g.call_std<uint32_t>(bind(name), static_cast<uint32_t>(args)...);
  }
  MilesSample& sample(uint32_t handle) { return g.runtime.miles.samples.at(handle); }
  // Gives a sample a sound of frames x channels zeros at 22,050 Hz.
  void give_sound(uint32_t handle, uint64_t channels, size_t frames) {
    auto sound = std::make_shared<DecodedSound>();
    sound->samples.assign(frames * channels, 0.0f);
    sound->channels = channels;
    sound->rate = 22050;
    MilesSample& s = g.runtime.miles.samples[handle];
    s.sound = sound;
    s.channels = channels;
    s.rate = 22050;
  }
};

uint32_t bits(float v) {
  uint32_t out;
  std::memcpy(&out, &v, 4);
  return out;
}

TEST(Miles, LibraryNames) {
  EXPECT_TRUE(is_miles_dll("MSS32.DLL"));
  EXPECT_TRUE(is_miles_dll("c:\\game\\Mss32"));
  EXPECT_TRUE(is_miles_dll("sub/mss32.dll"));
  EXPECT_FALSE(is_miles_dll("mss32.dll.bak"));
  EXPECT_FALSE(is_miles_dll("mss.dll"));
}

TEST(Miles, EveryRequestGetsAFreshThunk) {
  MilesGuest m;
  const uint32_t first = m.bind("_AIL_start_sample@4");
  const uint32_t second = m.bind("_AIL_start_sample@4");
  EXPECT_NE(first, second);
  EXPECT_EQ(m.g.c.thunks[first - kThunkBase].handler, m.g.c.thunks[second - kThunkBase].handler);
  EXPECT_EQ(m.g.c.thunks[second - kThunkBase].name, "mss32.dll!_AIL_start_sample@4");

  uint32_t unserved = 0;
  EXPECT_EQ(capture_stdout([&] { unserved = m.bind("_AIL_redbook_open@4"); }), "mss32: no _AIL_redbook_open@4\n");
  EXPECT_EQ(unserved, kThunkBase + m.g.c.thunks.size() - 1);
  EXPECT_EQ(m.g.c.thunks.back().handler, nullptr);
  EXPECT_STOP(m.g.call_std<uint32_t>(unserved, 0u), "the runtime doesn't have mss32.dll!_AIL_redbook_open@4 yet");
}

TEST(Miles, SampleRecordsAndStates) {
  MilesGuest m;
  auto& samples = m.g.runtime.miles.samples;
  // Status of a never-seen handle: 1, and no record; a setter makes one.
  EXPECT_EQ(m.call("_AIL_sample_status@4", 0x1234), 1u);
  EXPECT_TRUE(samples.empty());
  m.call("_AIL_set_sample_volume@8", 0x1234, 200);
  EXPECT_EQ(m.sample(0x1234).volume, 1.0f);
  m.call("_AIL_set_sample_volume@8", 0x1234, 64);
  EXPECT_EQ(m.sample(0x1234).volume, 64.0f / 127.0f);

  const uint32_t h = m.call("_AIL_allocate_sample_handle@4", kMilesDriver);
  EXPECT_EQ(h, 0x7F010000u);
  EXPECT_EQ(m.call("_AIL_allocate_3D_sample_handle@4", kMilesDriver), 0x7F010001u);
  EXPECT_TRUE(m.sample(0x7F010001u).is_3d);

  m.call("_AIL_start_sample@4", h);  // no sound yet
  EXPECT_EQ(m.call("_AIL_sample_status@4", h), kMilesStatusDone);

  m.give_sound(h, 1, 1000);
  m.sample(h).position = 1000;  // at its end: done
  m.call("_AIL_stop_sample@4", h);
  EXPECT_EQ(m.sample(h).status, kMilesStatusDone);
  m.call("_AIL_resume_sample@4", h);
  EXPECT_EQ(m.sample(h).status, kMilesStatusPlaying);
  EXPECT_EQ(m.sample(h).position, 1000.0);  // resume keeps the position
  m.call("_AIL_stop_sample@4", h);
  EXPECT_EQ(m.sample(h).status, kMilesStatusStopped);
  m.call("_AIL_start_sample@4", h);
  EXPECT_EQ(m.sample(h).status, kMilesStatusPlaying);
  EXPECT_EQ(m.sample(h).position, 0.0);
  EXPECT_EQ(m.call("_AIL_active_sample_count@4", kMilesDriver), 1u);

  m.call("_AIL_release_sample_handle@4", h);
  EXPECT_EQ(samples.count(h), 0u);
}

TEST(Miles, OffsetsDistancesAndLoopBlocks) {
  MilesGuest m;
  const uint32_t stereo = 1, mono = 2;
  m.give_sound(stereo, 2, 5000);
  m.give_sound(mono, 1, 5000);
  m.call("_AIL_set_sample_position@8", stereo, 4000);
  m.call("_AIL_set_sample_position@8", mono, 4000);
  EXPECT_EQ(m.sample(stereo).position, 1000.0);
  EXPECT_EQ(m.sample(mono).position, 2000.0);
  EXPECT_EQ(m.call("_AIL_sample_granularity@4", stereo), 4u);
  EXPECT_EQ(m.call("_AIL_3D_sample_length@4", stereo), 20000u);

  m.call("_AIL_set_sample_loop_block@12", mono, 400, 1200);
  EXPECT_TRUE(m.sample(mono).loop_end_set);
  EXPECT_EQ(m.sample(mono).loop_start, 200.0);
  EXPECT_EQ(m.sample(mono).loop_end, 600.0);
  m.call("_AIL_set_sample_loop_block@12", mono, -5, -1);
  EXPECT_FALSE(m.sample(mono).loop_end_set);
  EXPECT_EQ(m.sample(mono).loop_start, 0.0);

  m.call("_AIL_set_3D_sample_distances@12", mono, bits(100.0f), bits(0.0f));
  EXPECT_EQ(m.sample(mono).min_distance, 0.001f);
  EXPECT_EQ(m.sample(mono).max_distance, 100.0f);

  const uint32_t out = m.g.alloc(8);
  m.call("_AIL_set_sample_ms_position@8", mono, 500);
  m.call("_AIL_sample_ms_position@12", mono, out, out + 4);
  EXPECT_EQ(r32(m.g.c, out), 226u);  // 5,000 frames at 22,050 Hz
  EXPECT_EQ(r32(m.g.c, out + 4), 500u);
}

TEST(Miles, ProvidersListenerAndDevice) {
  MilesGuest m;
  testing::ScopedEnv headless("RECOMP_HEADLESS", std::nullopt);
  int opens = 0;
  m.g.runtime.audio.sdl_lookup = [&](std::string_view name) -> void* {
    if (name == "SDL_InitSubSystem") ++opens;
    return nullptr;
  };
  const uint32_t out = m.g.alloc(16);
  m.g.words(out, {0xAAAAAAAA, 0xAAAAAAAA});
  EXPECT_EQ(m.call("_AIL_waveOutOpen@16", out, out + 4, 0, 0), 0u);
  EXPECT_EQ(r32(m.g.c, out), kMilesDriver);
  EXPECT_EQ(r32(m.g.c, out + 4), 0u);
  EXPECT_EQ(opens, 1);  // the stream is still null

  const uint32_t state = m.g.alloc(12);
  m.g.words(state, {0, 0, 0});
  EXPECT_EQ(m.call("_AIL_enumerate_3D_providers@12", state, state + 4, state + 8), 1u);
  EXPECT_EQ(r32(m.g.c, state + 4), kMilesProvider);
  EXPECT_EQ(read_guest_string(m.g.c, r32(m.g.c, state + 8)), "Miles Fast 2D Positional Audio");
  EXPECT_EQ(m.call("_AIL_enumerate_3D_providers@12", state, state + 4, state + 8), 0u);

  const uint32_t name = m.g.alloc(32);
  m.g.text(name, "Maximum supported samples");
  m.call("_AIL_3D_provider_attribute@12", kMilesProvider, name, out);
  EXPECT_EQ(r32(m.g.c, out), 64u);

  m.call("_AIL_set_3D_position@16", kMilesListener, bits(1.0f), bits(2.0f), bits(3.0f));
  m.call("_AIL_3D_position@16", kMilesListener, out, 0, out + 8);
  EXPECT_EQ(load<float>(m.g.c, out), 1.0f);
  EXPECT_EQ(load<float>(m.g.c, out + 8), 3.0f);
}

}  // namespace
}  // namespace recomp
