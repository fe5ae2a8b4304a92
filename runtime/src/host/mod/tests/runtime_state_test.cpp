#include "runtime/src/host/mod/runtime_state.h"

#include <gtest/gtest.h>

#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

TEST(RuntimeState, StartValues) {
  const auto before = std::chrono::steady_clock::now();
  const std::unique_ptr<RuntimeState> r = runtime_state_new("/games/v\xE9rn");
  EXPECT_EQ(r->folder, "/games/v\xE9rn");
  EXPECT_GE(r->run_start, before);
  EXPECT_EQ(r->cursor.x, 320u);
  EXPECT_EQ(r->cursor.y, 240u);
  EXPECT_EQ(r->screen_width, 640u);
  EXPECT_EQ(r->screen_height, 480u);
  EXPECT_EQ(r->heap.heap_top, 0x20000000u);
  EXPECT_EQ(r->virtual_top, 0x60000000u);
  EXPECT_TRUE(r->modules.empty());
  EXPECT_EQ(HandleCounter(*r), 0x104u);
  EXPECT_EQ(HandleCounter(*r), 0x108u);
}

TEST(OptionValue, KeysAreComparedByteForByte) {
  testing::TestGuest g;
  g.runtime.option_values = {{"hor_plus", 3}, {"hud_size", 4}, {"hud_size", 1}};
  EXPECT_EQ(option_value(g.c, "hud_size"), 4u);
  EXPECT_EQ(option_value(g.c, "hor_plus"), 3u);
  EXPECT_EQ(option_value(g.c, "HUD_SIZE"), std::nullopt);
  EXPECT_EQ(option_value(g.c, "hud_size "), std::nullopt);
  EXPECT_EQ(option_value(g.c, "resolution"), std::nullopt);
}

TEST(ScriptSettings, StepsAreTheWordsOfTheScript) {
  ScriptState s = load_script_settings("  wait:2\tkey:13\n shot:menu  quit ", nullptr);
  EXPECT_EQ(s.steps, (std::deque<std::string>{"wait:2", "key:13", "shot:menu", "quit"}));
  EXPECT_TRUE(s.active);
  EXPECT_EQ(s.out_dir, ".");
  EXPECT_EQ(s.fps_frames, 0u);
  EXPECT_EQ(s.wait_until, s.fps_time);

  s = load_script_settings(" \t\n", "/tmp/out");
  EXPECT_TRUE(s.steps.empty());
  EXPECT_FALSE(s.active);
  EXPECT_EQ(s.out_dir, "/tmp/out");

  s = load_script_settings(nullptr, nullptr);
  EXPECT_FALSE(s.active);
}

}  // namespace
}  // namespace recomp
