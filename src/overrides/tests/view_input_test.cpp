#include "src/overrides/view_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/src/host/mod/runtime_state.h"
#include "src/overrides/tests/stand_ins.h"

namespace recomp::overrides {
namespace {

using testing::TestGuest;

constexpr uint32_t kVideoWidth = 0xB12868;
constexpr uint32_t kVideoHeight = 0xB1286C;
constexpr uint32_t kFovX = 0x121F4958;
constexpr uint32_t kFovY = 0x121F495C;

// ---- field of view ----

TEST(ViewOverrides, TheFieldOfViewWidensForTheScreenUpToTheChosenCap) {
  constexpr double kVertical4x3 = 73.73979529168804;  // of 90 degrees across at 4:3
  struct Case {
    uint32_t w, h;
    std::optional<uint64_t> hor_plus;
    double x_in;
    double x_out, y_out;
  };
  const Case cases[] = {
      {1920, 1080, 4, 90, 106.26020470831197, 90},       // no cap: 16:9 widens by 4/3
      {1920, 1080, 2, 90, 100, 83.58165703059892},       // capped at 100 degrees across
      {1920, 1080, {}, 90, 100, 83.58165703059892},      // no option chosen: as index 2
      {1920, 1080, 0, 90, 90, kVertical4x3},             // a cap at the angle itself
      {1024, 768, 4, 90, 90, kVertical4x3},              // 4:3 stays
      {0, 1080, 4, 90, 90, kVertical4x3},
      {1920, 0, 4, 90, 90, kVertical4x3},
      {1920, 1080, 2, 0, 0, 90},                         // no angle to cap against: the full 4/3
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.w) + " x " + std::to_string(k.h) + " across " + std::to_string(k.x_in));
    TestGuest g;
    testing::install_overrides(g, {{kComputeFieldOfView, [&](CpuContext& c) {
                                      stf(c, kFovX, k.x_in);
                                      stf(c, kFovY, kVertical4x3);
                                      c.eax = 0x55;
                                      ret(c);
                                    }}});
    if (k.hor_plus) g.runtime.option_values = {{"hud_size", 0}, {"hor_plus", *k.hor_plus}};
    g.words(kVideoWidth, {k.w, k.h});
    widened_view_flag = 0;
    g.call_c(kComputeFieldOfView);
    EXPECT_NEAR(ldf(g.c, kFovX), k.x_out, 1e-4);
    EXPECT_NEAR(ldf(g.c, kFovY), k.y_out, 1e-4);
    EXPECT_EQ(widened_view_flag, 1);
    EXPECT_EQ(g.c.eax, 0x55u);
  }
}

// ---- screen helper ----

TEST(ViewOverrides, TheScreenHelperRunsWithTheWordHeldAtZeroUntilTheWideViewExists) {
  constexpr uint32_t kClientState = 0xB06160;
  constexpr uint32_t kHeldWord = 0x4DF7B8;
  struct Case {
    const char* name;
    uint32_t state, word;
    uint8_t flag;
    std::optional<uint32_t> helper_writes;
    uint32_t helper_sees, word_after;
    uint8_t flag_after;
  };
  const Case cases[] = {
      {"no level: the flag clears", 5, 3, 1, {}, 3, 3, 0},
      {"held and restored", 8, 3, 0, {}, 0, 3, 0},
      {"held, the helper's own value kept", 8, 3, 0, 9, 0, 9, 0},
      {"wide view already computed", 8, 3, 1, {}, 3, 3, 1},
      {"word already 0", 8, 0, 0, {}, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TestGuest g;
    uint32_t seen = 0xDEAD;
    testing::install_overrides(g, {{kScreenHelper, [&](CpuContext& c) {
                                      seen = r32(c, kHeldWord);
                                      if (k.helper_writes) w32(c, kHeldWord, *k.helper_writes);
                                      ret(c);
                                    }}});
    g.words(kClientState, {k.state});
    g.words(kHeldWord, {k.word});
    widened_view_flag = k.flag;
    g.call_c(kScreenHelper, 0u);
    EXPECT_EQ(seen, k.helper_sees);
    EXPECT_EQ(r32(g.c, kHeldWord), k.word_after);
    EXPECT_EQ(widened_view_flag, k.flag_after);
  }
  widened_view_flag = 0;
}

// ---- sticky click ----

uint64_t fake_now = 0;
uint64_t fake_clock() { return fake_now; }

TEST(InputOverrides, AShortClickOnTheWidgetClassIsHeldUntilTheNextClick) {
  constexpr uint32_t kWidgetUnderPointer = 0x9B0FD8;
  constexpr uint32_t kDesktopWidget = 0x9B0E50;
  constexpr uint32_t kUntracked = 0x7291D0;
  constexpr uint32_t kWidget = 0x500000;
  constexpr uint64_t kMs = 1'000'000;
  struct Event {
    uint32_t word;  // bit 0: the button is down
    uint64_t ns;
    int32_t x, y;
    uint32_t seen;  // the word the engine's routine gets
    uint32_t pointer = kWidget;
    uint32_t untracked = 0;
  };
  struct Scenario {
    const char* name;
    std::vector<Event> events;
  };
  const Scenario scenarios[] = {
      {"held, then the next click ends the hold",
       {{1, 0, 100, 100, 1}, {0, 200 * kMs, 103, 100, 1}, {1, 1000 * kMs, 300, 300, 1},
        {0, 1050 * kMs, 300, 300, 0}, {1, 2000 * kMs, 100, 100, 1}, {0, 2500 * kMs, 100, 100, 0}}},
      {"just under 0.4 s", {{1, 0, 0, 0, 1}, {0, 399'999'999, 0, 0, 1}}},
      {"0.4 s", {{1, 0, 0, 0, 1}, {0, 400'000'000, 0, 0, 0}}},
      {"0.4 s from the first down of a press", {{1, 0, 0, 0, 1}, {1, 300 * kMs, 0, 0, 1}, {0, 450 * kMs, 0, 0, 0}}},
      {"5 pixels", {{1, 0, 10, 10, 1}, {0, kMs, 5, 15, 1}}},
      {"6 pixels across", {{1, 0, 10, 10, 1}, {0, kMs, 16, 10, 0}}},
      {"6 pixels down", {{1, 0, 10, 10, 1}, {0, kMs, 10, 4, 0}}},
      {"other buttons kept", {{3, 0, 0, 0, 3}, {2, kMs, 0, 0, 3}}},
      {"released off the widget class", {{1, 0, 0, 0, 1}, {0, kMs, 0, 0, 0, 0x600000}}},
      {"released over the desktop", {{1, 0, 0, 0, 1}, {0, kMs, 0, 0, 0, kDesktopWidget}}},
      {"the pointer leaves the widget while held",
       {{1, 0, 0, 0, 1}, {0, kMs, 0, 0, 1}, {0, 2 * kMs, 0, 0, 0, 0}, {1, 3 * kMs, 0, 0, 1},
        {0, 4 * kMs, 0, 0, 1}}},
      {"a press while the engine word is set isn't tracked",
       {{1, 0, 0, 0, 1, kWidget, 1}, {0, kMs, 0, 0, 0}}},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    TestGuest g;
    g.runtime.monotonic_ns = &fake_clock;
    std::vector<uint32_t> seen;
    testing::install_overrides(g, {{kMouseButtonEvent, [&](CpuContext& c) {
                                      seen.push_back(arg(c, 1));
                                      ret(c);
                                    }}});
    g.words(kWidget, {0x4D67AC});
    g.words(0x600000, {0x4D67B0});
    click_state = ClickIdle{};
    std::vector<uint32_t> expected;
    for (const Event& e : s.events) {
      fake_now = 5'000'000'000 + e.ns;
      g.words(0xB18360, {static_cast<uint32_t>(e.x), static_cast<uint32_t>(e.y)});
      g.words(kWidgetUnderPointer, {e.pointer});
      g.words(kUntracked, {e.untracked});
      g.call_c(kMouseButtonEvent, e.word);
      expected.push_back(e.seen);
    }
    EXPECT_EQ(seen, expected);
  }
  click_state = ClickIdle{};
}

// ---- cursor clamp ----

TEST(InputOverrides, TheMenuCursorStaysInTheCentred640By480Area) {
  constexpr uint32_t kMenuCursor = 0xC9F2D8;
  struct Case {
    int32_t w, h;
    uint32_t clamp;
    int32_t x, y;          // where the engine's update left the cursor
    int32_t x_out, y_out;
  };
  const Case cases[] = {
      {1920, 1080, 1, 0, 0, 640, 300},
      {1920, 1080, 1, 5000, 5000, 1280, 780},
      {1920, 1080, 1, 1280, 780, 1280, 780},  // the bounds are inclusive
      {1920, 1080, 1, 1000, 500, 1000, 500},
      {640, 480, 1, -1, -1, 0, 0},
      {640, 480, 1, 641, 481, 640, 480},
      {320, 200, 1, 400, 300, 320, 200},
      {320, 200, 1, -3, 50, 0, 50},
      {-100, -50, 1, 5, -5, 0, 0},  // negative sizes count as 0
      {1920, 1080, 0, 5000, -5, 5000, -5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.w) + " x " + std::to_string(k.h) + " at " + std::to_string(k.x) + ", " +
                 std::to_string(k.y));
    TestGuest g;
    testing::install_overrides(g, {{kCursorUpdate, [&](CpuContext& c) {
                                      w32(c, 0xB18360, static_cast<uint32_t>(k.x));
                                      w32(c, 0xB18364, static_cast<uint32_t>(k.y));
                                      ret(c);
                                    }}});
    g.words(kVideoWidth, {static_cast<uint32_t>(k.w), static_cast<uint32_t>(k.h)});
    g.words(kMenuCursor, {k.clamp});
    g.call_c(kCursorUpdate, 3u, 4u, 0u);
    EXPECT_EQ(static_cast<int32_t>(r32(g.c, 0xB18360)), k.x_out);
    EXPECT_EQ(static_cast<int32_t>(r32(g.c, 0xB18364)), k.y_out);
  }
}

}  // namespace
}  // namespace recomp::overrides
