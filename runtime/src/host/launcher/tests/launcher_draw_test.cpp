#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "runtime/src/host/launcher/launcher_draw.h"
#include "runtime/src/host/launcher/launcher_sdl.h"
#include "runtime/src/host/launcher/launcher_style.h"
#include "runtime/src/host/launcher/tests/fake_sdl.h"

namespace recomp {
namespace {

using testing::calls_of;
using testing::DrawCall;
using testing::fake_sdl;

class LauncherDrawTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::reset_fake_sdl(); }
};

TEST_F(LauncherDrawTest, WindowScaleFollowsTheUsableArea) {
  struct Case {
    SDL_Rect usable;
    bool ok;
    int width, height;
  };
  const Case cases[] = {{{0, 0, 1920, 1080}, true, 1280, 960}, {{0, 0, 1366, 768}, true, 960, 720},
                        {{0, 0, 1280, 720}, true, 640, 480},   {{0, 0, 640, 400}, true, 320, 240},
                        {{0, 0, 1920, 1080}, false, 640, 480}, {{0, 0, 0, 900}, true, 640, 480}};
  GameDescription description;
  description.title = "Game";
  description.version = "1.02";
  for (const Case& c : cases) {
    testing::reset_fake_sdl();
    fake_sdl().usable = c.usable;
    fake_sdl().usable_ok = c.ok;
    ASSERT_TRUE(load_launcher_sdl_with(description, testing::fake_lookup()));
    EXPECT_EQ(fake_sdl().window_w, c.width) << c.usable.w << " x " << c.usable.h;
    EXPECT_EQ(fake_sdl().window_h, c.height) << c.usable.w << " x " << c.usable.h;
  }
  EXPECT_EQ(fake_sdl().title, "Game - Kesh - 1.02 - Launcher");
}

TEST_F(LauncherDrawTest, IconFunctionsOnlyForAWholeIcon) {
  std::vector<uint8_t> icon(16384, 0x7f);
  GameDescription description;
  description.icon = icon;
  ASSERT_TRUE(load_launcher_sdl_with(description, testing::fake_lookup()));
  EXPECT_EQ(fake_sdl().icons_set, 1);

  testing::reset_fake_sdl();
  description.icon = std::span<const uint8_t>(icon).first(16383);
  ASSERT_TRUE(load_launcher_sdl_with(description, testing::fake_lookup()));
  EXPECT_EQ(fake_sdl().icons_set, 0);
  for (const std::string& name : fake_sdl().lookups) {
    EXPECT_NE(name, "SDL_CreateSurfaceFrom");
    EXPECT_NE(name, "SDL_SetWindowIcon");
  }
}

TEST_F(LauncherDrawTest, NoSdlMeansNoWindow) {
  EXPECT_FALSE(load_launcher_sdl_with(GameDescription{}, std::nullopt));
}

TEST_F(LauncherDrawTest, AMissingFunctionStops) {
  EXPECT_DEATH(
      {
        fake_sdl().missing = {"SDL_RenderDebugText"};
        (void)load_launcher_sdl_with(GameDescription{}, testing::fake_lookup());
      },
      "this SDL3 has no SDL_RenderDebugText");
}

TEST_F(LauncherDrawTest, TextIsPrintableAsciiWithoutShadowOutsideKesh) {
  const LauncherSdl sdl = testing::fake_table();
  draw_launcher_text(sdl, "Zo\xc3\xab\tx", 0x123456, 10, 20);
  const std::vector<DrawCall> texts = calls_of(DrawCall::Op::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Zo??x");
  EXPECT_EQ(texts[0].colour, 0x123456u);
  EXPECT_EQ(texts[0].rect.x, 10);
}

TEST_F(LauncherDrawTest, KeshTextDrawsABlackCopyFirst) {
  // The style is installed once per process: the child starts afresh rather than from a fork of
  // a process whose earlier tests installed another.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        install_launcher_style(parse_launcher_style("style=kesh"));
        const LauncherSdl sdl = testing::fake_table();
        draw_launcher_text(sdl, "Hi", 0xffffff, 10, 20);
        const std::vector<DrawCall> texts = calls_of(DrawCall::Op::Text);
        const bool ok = texts.size() == 2 && texts[0].colour == 0 && texts[0].rect.x == 10.5f &&
                        texts[0].rect.y == 20.5f && texts[1].colour == 0xffffff && texts[1].rect.x == 10;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(LauncherDrawTest, SkyGradientRows) {
  EXPECT_EQ(sky_colour(0 / 239.0), 176u | 36u << 8 | 16u << 16);
  EXPECT_EQ(sky_colour(52 / 239.0), 221u | 85u << 8 | 26u << 16);
  EXPECT_EQ(sky_colour(100 / 239.0), 236u | 158u << 8 | 48u << 16);
  EXPECT_EQ(sky_colour(239 / 239.0), 24u | 96u << 8 | 118u << 16);
  EXPECT_EQ(shade(0x10f0fe, 20), 0x24ffffu);
  EXPECT_EQ(shade(0x10f0fe, -20), 0x00dceau);
}

TEST_F(LauncherDrawTest, MetalPlateHasRivetsFromTwentyPixels) {
  const LauncherSdl sdl = testing::fake_table();
  draw_metal_plate(sdl, 10, 10, 100, 19, 0x404040);
  EXPECT_EQ(calls_of(DrawCall::Op::Fill).size(), 5u);  // the plate and its four edges
  testing::reset_fake_sdl();
  draw_metal_plate(sdl, 10, 10, 100, 20, 0x404040);
  const std::vector<DrawCall> fills = calls_of(DrawCall::Op::Fill);
  ASSERT_EQ(fills.size(), 13u);
  // Edges are one-pixel rectangles; rivet heads take the style's panel, not the plate's colour.
  EXPECT_EQ(fills[1].rect.h, 1);
  EXPECT_EQ(fills[1].rect.w, 100);
  EXPECT_EQ(fills[1].colour, 0x6d6d6du);
  EXPECT_EQ(fills[6].colour, shade(packed_colour(launcher_style().panel), 70));
  EXPECT_EQ(fills[6].rect.x, 13);
}

TEST_F(LauncherDrawTest, TitleScaleAndPositions) {
  const LauncherSdl sdl = testing::fake_table();
  draw_title_bar(sdl, "ABCDE", "0123456789");
  std::vector<DrawCall> texts = calls_of(DrawCall::Op::Text);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].rect.x, 60);
  EXPECT_EQ(texts[0].rect.y, 12);
  EXPECT_EQ(texts[1].rect.x, 100);
  EXPECT_EQ(texts[1].text, " - KESH - 0123456789");
  EXPECT_TRUE(calls_of(DrawCall::Op::Scale).empty());

  // (n + m + 10) x 8 = 312 exactly, then one more character.
  const std::string title(20, 'T');
  testing::reset_fake_sdl();
  draw_title_bar(sdl, title, std::string(9, 'v'));
  EXPECT_TRUE(calls_of(DrawCall::Op::Scale).empty());
  testing::reset_fake_sdl();
  draw_title_bar(sdl, title, std::string(10, 'v'));
  texts = calls_of(DrawCall::Op::Text);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].scale, 0.75f);
  EXPECT_EQ(texts[1].scale, 0.75f);
  const float left = (320 - 40 * 8 * 0.75f) / 2;
  EXPECT_FLOAT_EQ(texts[0].rect.x, left / 0.75f);
  EXPECT_FLOAT_EQ(texts[1].rect.x, (left + 160 * 0.75f) / 0.75f);
  EXPECT_EQ(calls_of(DrawCall::Op::Scale).back().scale, 1);
}

TEST_F(LauncherDrawTest, MetalTitleWithoutRoomHasNoHatching) {
  EXPECT_EXIT(
      {
        install_launcher_style(parse_launcher_style("style=metal"));
        const LauncherSdl sdl = testing::fake_table();
        // left = (320 - 39 x 8) / 2 = 4: no hatching.
        draw_title_bar(sdl, std::string(20, 'T'), std::string(9, 'v'));
        const size_t narrow = calls_of(DrawCall::Op::Fill).size();
        testing::reset_fake_sdl();
        draw_title_bar(sdl, "ABCDE", "0123456789");
        const size_t wide = calls_of(DrawCall::Op::Fill).size();
        // The plate (5 fills with rivets: 13) and the border line only.
        std::exit(narrow == 14 && wide > 14 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(LauncherDrawTest, ProgressRedrawsOncePerWholePercent) {
  const LauncherSdl sdl = testing::fake_table();
  GameDescription description;
  description.title = "Game";
  ProgressWindow window{&sdl, &description, "Unpacking the disc"};
  draw_progress_window(window, 0, 0);
  std::vector<DrawCall> texts = calls_of(DrawCall::Op::Text);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back().text, "Unpacking the disc: 0%");
  EXPECT_EQ(texts.back().rect.y, 108);
  EXPECT_EQ(texts.back().colour, packed_colour(launcher_style().text));
  const DrawCall bar = calls_of(DrawCall::Op::Fill).back();
  EXPECT_EQ(bar.rect.w, 0);  // no bar at 0%
  EXPECT_EQ(calls_of(DrawCall::Op::Present).size(), 1u);

  ProgressWindow fresh{&sdl, &description, "Copying"};
  testing::reset_fake_sdl();
  fake_sdl().polls_left = 3;
  draw_progress_window(fresh, 5, 1000);
  EXPECT_EQ(fake_sdl().polls_left, 0);  // pending events drained
  draw_progress_window(fresh, 9, 1000);
  EXPECT_EQ(calls_of(DrawCall::Op::Present).size(), 1u);
  draw_progress_window(fresh, 10, 1000);
  EXPECT_EQ(calls_of(DrawCall::Op::Present).size(), 2u);
  const DrawCall trough = calls_of(DrawCall::Op::Fill).end()[-2];
  EXPECT_EQ(trough.colour, 0x1e221au);
  EXPECT_EQ(calls_of(DrawCall::Op::Fill).back().colour, 0x6e965au);
  EXPECT_FLOAT_EQ(calls_of(DrawCall::Op::Fill).back().rect.w, 2);

  testing::reset_fake_sdl();
  for (uint64_t done = 0; done <= 100000; done += 7) draw_progress_window(fresh, done, 100000);
  EXPECT_LE(calls_of(DrawCall::Op::Present).size(), 101u);
}

TEST(PickedPathTest, NewerAnswerReplacesAndCancelKeeps) {
  (void)picked_game_path().take();
  const char* first[] = {"/a", nullptr};
  const char* second[] = {"/b", nullptr};
  const char* cancelled[] = {nullptr};
  on_game_path_picked(nullptr, first, 0);
  on_game_path_picked(nullptr, second, 0);
  on_game_path_picked(nullptr, cancelled, 0);
  on_game_path_picked(nullptr, nullptr, 0);
  EXPECT_EQ(picked_game_path().take(), "/b");
  EXPECT_EQ(picked_game_path().take(), std::nullopt);
  EXPECT_EQ(picked_patch_path().take(), std::nullopt);
}

}  // namespace
}  // namespace recomp
