#include "runtime/src/host/audio/cd_music.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "runtime/src/host/audio/mixer.h"
#include "runtime/src/host/audio/tests/audio_test_support.h"

namespace recomp {
namespace {

using testing::audio_fixture;
using testing::CaptureSink;
using testing::capture_stdout;
using testing::FakeClock;
using testing::ScopedEnv;
using testing::TestGuest;

const PostedMessage kCompletion{0x3B9, 1, 1};

// What the mixer queued for the main window.
std::vector<PostedMessage> posted(const RuntimeState& runtime) {
  std::vector<PostedMessage> out;
  for (const QueuedMessage& m : runtime.messages.entries) out.push_back({m.message, m.wparam, m.lparam});
  return out;
}

// A game folder of its own with Ogg tracks, a test source list and a guest with audio.dll bound.
struct CdGuest {
  TestGuest g;
  std::filesystem::path folder;
  CaptureSink sink;

  explicit CdGuest(std::vector<MusicTrackSet> sources = {{"music/trk", 0, 0}}) {
    folder = std::filesystem::temp_directory_path() /
             ("cd-music-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "music");
    g.runtime.folder = folder.string();
    g.runtime.music_track_sets = std::move(sources);
    FakeClock::install(g.runtime.audio);
    sink.attach(g.runtime.audio, false);
  }
  ~CdGuest() { std::filesystem::remove_all(folder); }

  void track(const std::string& name) {
    std::filesystem::copy_file(audio_fixture("tone.ogg"), folder / "music" / name);
  }
  uint32_t call(std::string_view name, std::initializer_list<uint32_t> args) {
    const uint32_t thunk = g.thunk(std::string("audio.dll!") + std::string(name), resolve_cd_audio(name));
    // Arguments go on the stack right to left, as the guest's call would.
    for (auto it = std::rbegin(args); it != std::rend(args); ++it) push(g.c, *it);
    push(g.c, kReturnMarker);
    dispatch_indirect(g.c, thunk);
    return g.c.eax;
  }
  void play(uint32_t from, uint32_t to) {
    const uint32_t block = g.alloc(12);
    g.words(block, {0, from, to});
    call("mciSendCommandA", {1, 0x806, 0, block});
  }
  uint32_t status(uint32_t item) {
    const uint32_t block = g.alloc(12);
    g.words(block, {0, 0xAAAAAAAA, item});
    call("mciSendCommandA", {1, 0x814, 0x100, block});
    return r32(g.c, block + 4);
  }
  // Quarter-second mixer runs until a completion is posted; the number of runs.
  int runs_until_done(int limit = 40) {
    for (int run = 1; run <= limit; ++run) {
      FakeClock::advance(0.25);
      mix_audio(g.c);
      if (!posted(g.runtime).empty()) return run;
    }
    return -1;
  }
};

TEST(CdMusic, PlaysOneTrackThenNotifiesOnce) {
  ScopedEnv trace("RECOMP_TRACE", "1");
  CdGuest cd;
  cd.track("trk03.ogg");
  std::string out = capture_stdout([&] { cd.play(3, 3); });
  EXPECT_EQ(out, "  CD play 3 to 3\n  CD track 3 from music/trk\n");
  EXPECT_TRUE(cd.g.runtime.audio.music_stream);
  int runs = 0;
  out = capture_stdout([&] { runs = cd.runs_until_done(); });
  EXPECT_EQ(out, "");  // nothing after track 3
  EXPECT_GE(runs, 4);  // a one-second track
  EXPECT_EQ(posted(cd.g.runtime), std::vector<PostedMessage>{kCompletion});
  EXPECT_FALSE(cd.g.runtime.audio.music_stream);
  EXPECT_GT(cd.g.runtime.audio.music_peak, 0.6f);
}

TEST(CdMusic, MissingTrackEndsTheSequence) {
  ScopedEnv trace("RECOMP_TRACE", "1");
  CdGuest cd;
  cd.track("trk02.ogg");
  cd.track("TRK04.OGG");
  std::string out = capture_stdout([&] {
    cd.play(2, 5);
    EXPECT_GT(cd.runs_until_done(), 0);
  });
  EXPECT_EQ(out, "  CD play 2 to 5\n  CD track 2 from music/trk\n  CD track 3 from music/trk\n");
  EXPECT_EQ(posted(cd.g.runtime).size(), 1u);

  // Upper-case names are found for their track.
  cd.g.runtime.messages.entries.clear();
  cd.play(4, 4);
  EXPECT_TRUE(cd.g.runtime.audio.music_stream);
  EXPECT_TRUE(posted(cd.g.runtime).empty());
}

TEST(CdMusic, TrackCountAndStatus) {
  CdGuest cd;
  cd.track("trk1.ogg");
  cd.track("trk02.ogg");
  cd.track("trkxx.ogg");
  cd.track("other05.ogg");
  EXPECT_EQ(cd.status(3), 2u);
  EXPECT_EQ(cd.status(4), kMciModePlaying);
  cd.play(2, 2);
  const uint32_t block = cd.g.alloc(12);
  cd.call("mciSendCommandA", {1, 0x808, 0, block});
  EXPECT_FALSE(cd.g.runtime.audio.music_stream);
  EXPECT_EQ(cd.status(4), kMciModePlaying);  // whatever the state
  EXPECT_EQ(cd.status(9), 0u);
}

TEST(CdMusic, VolumeScalesTheMusicButNotItsLength) {
  auto mixed = [](uint32_t volume, int& runs) {
    CdGuest cd;
    cd.track("trk01.ogg");
    const uint32_t details = cd.g.alloc(24), value = cd.g.alloc(4);
    cd.g.words(details, {24, 1, 1, 0, 4, value});
    cd.g.words(value, {volume});
    std::string out = capture_stdout([&] { cd.call("mixerSetControlDetails", {0x4D58, details, 0}); });
    cd.play(1, 1);
    runs = cd.runs_until_done();
    return std::pair{cd.sink.samples, out};
  };
  int loud_runs = 0, silent_runs = 0;
  const auto [loud, loud_line] = mixed(100000, loud_runs);
  const auto [silent, silent_line] = mixed(0, silent_runs);
  EXPECT_EQ(loud_line, "  music volume 65535\n");
  EXPECT_EQ(silent_line, "  music volume 0\n");
  EXPECT_EQ(loud_runs, silent_runs);
  for (float v : silent) ASSERT_EQ(v, 0.0f);

  // The tone comes out at 0.7 of its level, its pitch kept.
  const auto source = testing::read_bytes(audio_fixture("tone44.wav"));
  std::vector<float> reference((source.size() - 44) / 2);
  for (size_t k = 0; k < reference.size(); ++k)
    reference[k] = static_cast<int16_t>(source[44 + 2 * k] | source[45 + 2 * k] << 8) / 32768.0f;
  const std::vector<float> first_second(loud.begin(), loud.begin() + 2 * 40000);
  EXPECT_NEAR(testing::rms(first_second, 0, 2), 0.7 * testing::rms(reference, 0, 2), 0.03);
  EXPECT_NEAR(testing::zero_crossing_rate(first_second, 1, 2), testing::zero_crossing_rate(reference, 1, 2), 0.001);
}

TEST(CdMusic, MixerRecords) {
  CdGuest cd;
  // Line controls with a record too small: 11, nothing written.
  const uint32_t controls = cd.g.alloc(24), control = cd.g.alloc(148);
  cd.g.words(controls, {24, 0x10000, 0x50030001, 1, 100, control});
  std::memset(cd.g.c.memory + control, 0xAA, 148);
  EXPECT_EQ(cd.call("mixerGetLineControlsA", {0x4D58, controls, 2}), 11u);
  for (uint32_t k = 0; k < 148; ++k) ASSERT_EQ(r8(cd.g.c, control + k), 0xAA);
  cd.g.words(controls, {24, 0x10000, 0x50030001, 1, 148, control});
  EXPECT_EQ(cd.call("mixerGetLineControlsA", {0x4D58, controls, 2}), 0u);
  EXPECT_EQ(r32(cd.g.c, control + 4), 1u);
  EXPECT_EQ(read_guest_string(cd.g.c, control + 36), "CD Audio Volume");
  EXPECT_EQ(cd.call("mixerGetLineControlsA", {0x4D58, controls, 0}), 1025u);

  // Details: a garbage channel count writes the line's two channels and nothing past them.
  const uint32_t details = cd.g.alloc(24), values = cd.g.alloc(16);
  struct Case {
    std::vector<uint32_t> record;  // size, control, channels, items, value size
    uint32_t result;
    std::vector<uint32_t> after;
  };
  const Case cases[] = {
      {{24, 1, 0xFFFFFFFF, 0, 4}, 0, {0xFFFF, 0xFFFF, 0xAAAAAAAA, 0xAAAAAAAA}},
      {{24, 1, 0, 0, 4}, 0, {0xFFFF, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA}},
      {{24, 1, 3, 0, 8}, 0, {0xFFFF, 0xAAAAAAAA, 0xFFFF, 0xAAAAAAAA}},
      {{24, 1, 2, 0, 2}, 11, {0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA}},
      {{20, 1, 2, 0, 4}, 11, {0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA}},
  };
  for (const Case& k : cases) {
    for (uint32_t i = 0; i < 5; ++i) w32(cd.g.c, details + 4 * i, k.record[i]);
    w32(cd.g.c, details + 20, values);
    std::memset(cd.g.c.memory + values, 0xAA, 16);
    EXPECT_EQ(cd.call("mixerGetControlDetailsA", {0x4D58, details, 0}), k.result) << k.record[2];
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(r32(cd.g.c, values + 4 * i), k.after[i]) << k.record[2] << " " << i;
  }
  // Two values that would run past the top of guest memory stop before anything is written.
  cd.g.words(details, {24, 1, 2, 0, 4, 0xFFFFFFFC});
  EXPECT_STOP(cd.call("mixerGetControlDetailsA", {0x4D58, details, 0}),
              "guest range 0xfffffffc + 8 runs past the end of the game's memory");
}

TEST(CdMusic, GuardPicksTheSource) {
  ScopedEnv trace("RECOMP_TRACE", "1");
  const uint32_t guard = 0x00500000;
  CdGuest cd({{"music/trk", 0, 0}, {"alt/trk", guard, 0x1234}});
  cd.g.words(guard, {0x1233});
  std::string out = capture_stdout([&] { cd.play(1, 1); });
  EXPECT_NE(out.find("from music/trk"), std::string::npos);
  cd.g.words(guard, {0x1234});
  out = capture_stdout([&] { cd.play(1, 1); });
  EXPECT_NE(out.find("from alt/trk"), std::string::npos);
}

TEST(CdMusic, EmptySourceListNotifiesAtOnce) {
  CdGuest cd(std::vector<MusicTrackSet>{});
  EXPECT_EQ(cd.status(3), 0u);
  cd.play(2, 7);
  EXPECT_EQ(posted(cd.g.runtime), std::vector<PostedMessage>{kCompletion});
  EXPECT_FALSE(cd.g.runtime.audio.music_stream);
}

}  // namespace
}  // namespace recomp
