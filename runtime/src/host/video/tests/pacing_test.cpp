#include "runtime/src/host/video/pacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/testing/fake_clock.h"
#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

using namespace std::chrono_literals;
using testing::FakeClock;

// The display the fake window sits on.
std::optional<float> g_refresh;
SDL_DisplayMode g_mode;
SDL_DisplayID fake_display_for_window(SDL_Window*) { return 1; }
const SDL_DisplayMode* fake_current_mode(SDL_DisplayID) {
  if (!g_refresh) return nullptr;
  g_mode.refresh_rate = *g_refresh;
  return &g_mode;
}

struct Paced : ::testing::Test {
  FakeClock clock;
  RuntimeState runtime;
  Paced() {
    runtime.clock = std::shared_ptr<HostClock>(std::shared_ptr<HostClock>(), &clock);  // not owned
    runtime.last_frame = runtime.previous_deadline = runtime.limiter_instant = clock.monotonic;
  }
  VideoState& window(std::optional<float> refresh, bool vsync) {
    g_refresh = refresh;
    auto video = std::make_shared<VideoState>();
    video->clock = &clock;
    video->sdl.SDL_GetDisplayForWindow = &fake_display_for_window;
    video->sdl.SDL_GetCurrentDisplayMode = &fake_current_mode;
    video->vsync = vsync;
    video->last_present = clock.monotonic;
    runtime.video = video;
    return *video;
  }
};

TEST_F(Paced, DeadlineTable) {
  struct Row {
    const char* name;
    bool window;
    std::optional<float> refresh;
    bool vsync;
    std::optional<Nanos> limiter;
    Nanos limiter_age;
    Nanos since_present, since_deadline;
    int64_t expect_sleep;  // nanoseconds, within 1
  };
  const Nanos p90(11'111'111);
  const Row rows[] = {
      {"60 Hz, no vsync, no limiter", true, 60.0f, false, {}, 0ns, 0ns, 0ns, 16'666'668},
      {"23 Hz", true, 23.0f, false, {}, 0ns, 0ns, 0ns, 16'667'000},
      {"no mode", true, std::nullopt, false, {}, 0ns, 0ns, 0ns, 16'667'000},
      {"no window: no vsync either", false, std::nullopt, true, {}, 0ns, 20ms, 20ms, 16'667'000},
      {"vsync + limiter: last present wins", true, 60.0f, true, p90, 0ns, 0ns, 20ms, 2'777'777},
      {"vsync + limiter: previous deadline wins", true, 60.0f, true, p90, 0ns, 10ms, 0ns, 10'000'000},
      {"P below D/2 counts as 0", true, 60.0f, true, Nanos(5ms), 0ns, 0ns, 1s, 0},
      {"limiter 250 ms old", true, 60.0f, false, p90, 250ms, 0ns, 0ns, 16'666'668},
      {"limiter instant in the future", true, 60.0f, false, p90, -1s, 0ns, 0ns, 11'111'111},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Instant now = clock.monotonic;
    runtime.video.reset();
    if (row.window) window(row.refresh, row.vsync).last_present = now - row.since_present;
    runtime.limiter_period = row.limiter;
    runtime.limiter_instant = now - row.limiter_age;
    runtime.paced = false;
    runtime.last_frame = now;
    runtime.previous_deadline = now - row.since_deadline;
    runtime.waiting_time = 0;
    clock.sleeps.clear();

    pace_frame(runtime);
    const int64_t slept = clock.sleeps.empty() ? 0 : clock.sleeps[0].count();
    EXPECT_NEAR(static_cast<double>(slept), static_cast<double>(row.expect_sleep), 1.0);
    EXPECT_NEAR(runtime.waiting_time, static_cast<double>(slept) / 1e9, 1e-12);
    if (slept > 0) {
      EXPECT_EQ(runtime.previous_deadline, now + Nanos(slept));
    }
    EXPECT_TRUE(runtime.paced);
    EXPECT_EQ(runtime.last_frame, clock.monotonic);
  }
}

TEST(Pacing, FramePeriodFromTheDisplay) {
  EXPECT_NEAR(frame_period_for(60.0f).count(), 16'666'668, 1);  // 1/60 in 32-bit float
  EXPECT_EQ(frame_period_for(23.9f), kDefaultFramePeriod);
  EXPECT_EQ(frame_period_for(std::nullopt), kDefaultFramePeriod);
  EXPECT_EQ(frame_period_for(std::nanf("")), kDefaultFramePeriod);
}

TEST_F(Paced, LimiterIgnoresRatesThatAreNotPositive) {
  for (double rate : {0.0, -90.0, std::nan("")}) {
    limit_frame_rate(runtime, rate);
    EXPECT_FALSE(runtime.limiter_period);
    EXPECT_TRUE(clock.sleeps.empty());
  }
  limit_frame_rate(runtime, 1e-300);  // a period beyond any frame, not an overflow
  EXPECT_EQ(runtime.limiter_period, Nanos::max());
}

TEST_F(Paced, LimiterWithoutPacedFrames) {
  const Instant start = clock.monotonic;
  limit_frame_rate(runtime, 90);
  const Nanos o(11'111'111);
  EXPECT_EQ(runtime.limiter_period, o);
  EXPECT_EQ(runtime.limiter_instant, start);
  EXPECT_TRUE(clock.sleeps.empty());

  // Within 2 O: sleeps to instant + min(O, N), and the instant steps by O.
  clock.monotonic += 3ms;
  limit_frame_rate(runtime, 90);
  ASSERT_EQ(clock.sleeps.size(), 1u);
  EXPECT_EQ(clock.sleeps[0], o - 3ms);
  EXPECT_EQ(runtime.limiter_instant, start + o);
  EXPECT_NEAR(runtime.waiting_time, 0.008111111, 1e-9);

  // Late, but within 2 O, with a short new period: now - N/2 is the later one.
  const Instant instant = runtime.limiter_instant;
  clock.monotonic = instant + 15ms;
  limit_frame_rate(runtime, 1000);
  EXPECT_EQ(clock.sleeps.size(), 1u);
  EXPECT_EQ(runtime.limiter_instant, clock.monotonic - 500us);

  // Beyond 2 O: the instant is now.
  clock.monotonic += 50ms;
  limit_frame_rate(runtime, 90);
  EXPECT_EQ(runtime.limiter_instant, clock.monotonic);
}

TEST_F(Paced, SwapBuffersOrderNeverSleepsInTheLimiter) {
  // limit_frame_rate then pace_frame, with 1 ms of game work between frames: every sleep is
  // pace_frame's, to the 90-per-second period.
  for (int frame = 0; frame < 5; ++frame) {
    clock.sleeps.clear();
    limit_frame_rate(runtime, 90);
    EXPECT_TRUE(clock.sleeps.empty());
    pace_frame(runtime);
    if (frame > 0) {
      ASSERT_EQ(clock.sleeps.size(), 1u);
      EXPECT_EQ(clock.sleeps[0], Nanos(11'111'111) - 1ms);
    }
    clock.monotonic += 1ms;
  }
}

TEST_F(Paced, FrameLogRingAndTrace) {
  window(60.0f, false);
  runtime.script.active = true;
  runtime.frame_times.assign(65'535, 1.0f);
  pace_frame(runtime);
  pace_frame(runtime);
  EXPECT_EQ(runtime.frame_times.size(), 65'536u);
  runtime.script.active = false;

  FrameTimeRing ring;
  for (int i = 0; i < 125; ++i) ring.push(static_cast<float>(i));
  EXPECT_EQ(ring.size(), 120u);
  EXPECT_EQ(ring[0], 5.0f);
  EXPECT_EQ(ring[119], 124.0f);

  for (const char* trace : {"frames", "frames ", "1"}) {
    setenv("RECOMP_TRACE", trace, 1);
    runtime.last_frame = clock.monotonic;
    const std::string out = testing::capture_stdout([&] { pace_frame(runtime); });
    EXPECT_EQ(out, std::string(trace) == "frames" ? "frame took 16.7 ms\n" : "") << trace;
  }
  unsetenv("RECOMP_TRACE");
}

TEST(FrameStats, Numbers) {
  FrameTimeRing empty;
  EXPECT_EQ(frame_stats_line(frame_stats(empty)), "10000 FPS 0.0 ms max 0");
  FrameTimeRing ring;
  for (float t : {10.0f, 20.0f, 30.0f}) ring.push(t);
  EXPECT_EQ(frame_stats_line(frame_stats(ring)), "50 FPS 20.0 ms max 30");
  EXPECT_EQ(present_time_line(1.25f), "display 1.2 ms");

  const BarColour green{60, 220, 60}, yellow{240, 200, 60}, red{240, 50, 60};
  EXPECT_EQ(frame_bar_colour(36.333332f), green);
  EXPECT_EQ(frame_bar_colour(std::nextafter(36.333332f, 100.0f)), yellow);
  EXPECT_EQ(frame_bar_colour(50.0f), yellow);
  EXPECT_EQ(frame_bar_colour(std::nextafter(50.0f, 100.0f)), red);
}

}  // namespace
}  // namespace recomp
