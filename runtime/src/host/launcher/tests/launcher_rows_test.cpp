#include "runtime/src/host/launcher/launcher_rows.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "disc/testing/fixture_tools.h"
#include "runtime/src/host/hotkeys/hotkeys.h"
#include "runtime/src/host/launcher/launcher.h"
#include "runtime/src/host/launcher/launcher_screens.h"
#include "runtime/src/host/launcher/path_choices.h"
#include "runtime/src/host/launcher/testing/fake_disc.h"
#include "runtime/src/host/launcher/testing/sdl_events.h"

namespace recomp {
namespace {

using namespace recomp::testing;
namespace fs = std::filesystem;
using Kind = LauncherRow::Kind;

std::vector<std::string> names(const std::vector<LauncherRow>& rows) {
  std::vector<std::string> out;
  for (const LauncherRow& row : rows) out.push_back(row_debug_name(row));
  return out;
}

LauncherSettings settings_for(const GameDescription& description) {
  LauncherSettings settings;
  settings.switches.assign(description.switches.size(), false);
  for (const LauncherOption& option : description.options) settings.option_values.push_back(option.default_index);
  return settings;
}

constexpr std::string_view kTwo[] = {"Off", "On"};
constexpr RendererChoice kGlideOnly[] = {{"+set r glide", "Glide"}};
constexpr RendererChoice kTwoRenderers[] = {{"", "OpenGL"}, {"", "software"}};
constexpr LanguageChoice kTwoLanguages[] = {{"", "English"}, {"", "Deutsch"}};
constexpr GameSwitch kSwitches[] = {{"nocd", 0, "No CD", false}};
constexpr LauncherOption kFlagOptions[] = {
    {"a", "Main option", kTwo, 0, {0, 0}},
    {"b", "Advanced option", kTwo, 0, {1, 0}},
    {"c", "Hidden", kTwo, 0, {0, 1}},
    {"d", "Hidden too", kTwo, 0, {1, 1}},
};

TEST(LauncherRows, DescriptionVariants) {
  GameDescription d;
  d.renderers = kGlideOnly;
  d.options = kFlagOptions;
  const LauncherSettings s = settings_for(d);
  EXPECT_EQ(names(launcher_rows(d, s, false)),
            (std::vector<std::string>{"Folder", "File", "Scale", "Display", "LanguagePack", "Mod(0)", "SkipLauncher",
                                      "Hotkeys", "Advanced", "Start", "Quit"}));
  EXPECT_EQ(names(launcher_rows(d, s, true)), (std::vector<std::string>{"Drawing", "Mod(1)", "Files", "Back"}));

  GameDescription many;
  many.renderers = kTwoRenderers;
  many.languages = kTwoLanguages;
  many.switches = kSwitches;
  const LauncherSettings s2 = settings_for(many);
  EXPECT_EQ(names(launcher_rows(many, s2, false)),
            (std::vector<std::string>{"Folder", "File", "Display", "Language", "LanguagePack", "Switch(0)",
                                      "SkipLauncher", "Hotkeys", "Advanced", "Start", "Quit"}));
  EXPECT_EQ(names(launcher_rows(many, s2, true)), (std::vector<std::string>{"Renderer", "Files", "Back"}));
}

class LauncherFixtures : public ::testing::Test {
 protected:
  void SetUp() override {
    use_test_environment(work_.path());
    open_test_log(work_.path());
  }
  TempDir work_;
};

TEST_F(LauncherFixtures, PatchRowFollowsTheCd) {
  LauncherSettings s = settings_for(test_game());
  s.folder = make_fake_cd(work_.path()).string();
  const auto has_patch = [&] { return find_row(launcher_rows(test_game(), s, false), Kind::Patch).has_value(); };
  EXPECT_FALSE(has_patch());  // "CD found: installed at start"
  write_file(work_ / "wrong.zip", std::string_view("not a patch"));
  s.patch = (work_ / "wrong.zip").string();
  EXPECT_TRUE(has_patch());
  FakeCdOptions old;
  old.build = Build::old;
  s.folder = make_fake_cd(work_.path(), old, "old").string();
  s.patch.clear();
  EXPECT_TRUE(has_patch());  // "CD found, needs patch 1.02"
  write_game_folder(work_ / "game", Build::v102);
  s.folder = (work_ / "game").string();
  EXPECT_FALSE(has_patch());
  EXPECT_EQ(names(launcher_rows(test_game(), s, false)),
            (std::vector<std::string>{"Folder", "File", "Display", "LanguagePack", "Mod(0)", "Mod(2)", "Mod(3)",
                                      "SkipLauncher", "Hotkeys", "Advanced", "Start", "Quit"}));
  EXPECT_EQ(names(launcher_rows(test_game(), s, true)), (std::vector<std::string>{"Files", "Back"}));
}

TEST(LauncherRows, FolderTextOnTwoLines) {
  const std::string slash60 = std::string(29, 'a') + "/" + std::string(30, 'b');
  const std::string plain100 = std::string(50, 'x') + std::string(50, 'y');
  struct Case {
    std::string text, first, second;
  };
  const Case cases[] = {
      {std::string(48, 'a'), std::string(48, 'a'), ""},
      {std::string(49, 'a'), std::string(48, 'a'), "a"},
      {slash60, slash60.substr(0, 30), slash60.substr(30)},
      {std::string(60, 'c'), std::string(48, 'c'), std::string(12, 'c')},
      {plain100, "..." + plain100.substr(7, 45), plain100.substr(52)},
  };
  for (const Case& c : cases) {
    const TwoLines lines = split_folder_text(c.text);
    EXPECT_EQ(lines.first, c.first) << c.text;
    EXPECT_EQ(lines.second, c.second) << c.text;
  }
}

TEST_F(LauncherFixtures, ValueTexts) {
  GameDescription d = test_game();
  LauncherSettings s = settings_for(d);
  s.scale = 3;
  EXPECT_EQ(draw_value_row({Kind::Scale}, d, s), "< 1920 x 1440 >");
  EXPECT_EQ(draw_value_row({Kind::LanguagePack}, d, s), "< As installed >");
  s.language_pack = "deu";
  s.language_disc = "/discs/CD1.ISO";
  EXPECT_EQ(draw_value_row({Kind::LanguagePack}, d, s), "< Deutsch (CD1.ISO) >");
  s.option_values[0] = 99;
  EXPECT_EQ(draw_value_row({Kind::Mod, 0}, d, s), std::nullopt);
  s.option_values[0] = 1;
  EXPECT_EQ(draw_value_row({Kind::Mod, 0}, d, s), "< 95 degrees >");
  EXPECT_EQ(draw_value_row({Kind::Display}, d, s), "< Window >");
  EXPECT_EQ(draw_value_row({Kind::Files}, d, s), "< Beside program >");
  EXPECT_EQ(draw_value_row({Kind::Start}, d, s), std::nullopt);
  d.renderers = kTwoRenderers;
  s.renderer = 1;
  EXPECT_TRUE(renderer_entry_is_software(d.renderers, 1));
  EXPECT_FALSE(renderer_entry_is_software(d.renderers, 2));
  EXPECT_EQ(draw_value_row({Kind::Scale}, d, s), std::nullopt);
  EXPECT_EQ(draw_value_row({Kind::Renderer}, d, s), "< software >");
}

TEST_F(LauncherFixtures, RowActions) {
  GameDescription d = test_game();
  d.renderers = kTwoRenderers;
  LauncherSettings s = settings_for(d);
  struct Case {
    LauncherRow row;
    int step;
    uint32_t scale_before, scale_after;
  };
  for (const Case& c : {Case{{Kind::Scale}, 1, 6, 1}, Case{{Kind::Scale}, -1, 1, 6}, Case{{Kind::Scale}, 0, 3, 4}}) {
    s.scale = c.scale_before;
    apply_row_step(d, s, c.row, c.step, true);
    EXPECT_EQ(s.scale, c.scale_after) << c.scale_before << " step " << c.step;
  }
  s.renderer = 0;
  apply_row_step(d, s, {Kind::Renderer}, -1, true);
  EXPECT_EQ(s.renderer, 1u);
  apply_row_step(d, s, {Kind::Scale}, 1, true);  // software: no scale
  EXPECT_EQ(s.scale, 4u);
  s.option_values[3] = 0;
  apply_row_step(d, s, {Kind::Mod, 3}, -1, true);
  EXPECT_EQ(s.option_values[3], d.options[3].choices.size() - 1);
  apply_row_step(d, s, {Kind::Mod, 3}, 0, true);
  EXPECT_EQ(s.option_values[3], 0u);
  apply_row_step(d, s, {Kind::SkipLauncher}, 1, false);
  EXPECT_FALSE(s.skip_launcher);
  apply_row_step(d, s, {Kind::SkipLauncher}, -1, true);
  EXPECT_TRUE(s.skip_launcher);
  apply_row_step(d, s, {Kind::Display}, -1, true);
  EXPECT_TRUE(s.fullscreen);
  // The pack choices of a disc: "" then its codes, stepping round.
  s.language_disc = make_fake_cd(work_.path()).string();
  s.language_pack.clear();
  apply_row_step(d, s, {Kind::LanguagePack}, 0, true);
  EXPECT_EQ(s.language_pack, "ENU");
  apply_row_step(d, s, {Kind::LanguagePack}, -1, true);
  apply_row_step(d, s, {Kind::LanguagePack}, -1, true);
  EXPECT_EQ(s.language_pack, "DEU");
}

TEST(LauncherRows, LayoutAndPointer) {
  EXPECT_FLOAT_EQ(row_spacing(13, false), 124.0f / 12);
  const RowBox box = row_box(1, 13, false);
  EXPECT_FLOAT_EQ(box.top, 86);
  EXPECT_GT(box.height, 9);
  EXPECT_LT(box.height, 10);
  EXPECT_FLOAT_EQ(row_box(0, 13, false).top, 34);
  EXPECT_FLOAT_EQ(row_box(0, 2, true).top, 86);
  EXPECT_FLOAT_EQ(row_box(1, 2, true).top, 106);
  EXPECT_FLOAT_EQ(row_box(1, 2, true).height, 18);

  struct Case {
    float x, y;
    std::optional<size_t> row;
  };
  for (const Case& c : {Case{12, 34, 0}, Case{307.9f, 79.9f, 0}, Case{11.9f, 40, std::nullopt},
                        Case{308, 40, std::nullopt}, Case{100, 82, std::nullopt}, Case{100, 86, 1},
                        Case{100, 86 + 124.0f / 12 * 11.5f, 12}, Case{100, 220, std::nullopt}})
    EXPECT_EQ(row_at(c.x, c.y, 13, false), c.row) << c.x << ", " << c.y;
  EXPECT_EQ(row_at(100, 105, 2, true), std::nullopt);  // the gap between two rows

  const std::optional<std::string> value = "< Window >";  // 10 characters: "<" drawn at 224
  for (auto [x, step] : std::initializer_list<std::pair<float, int>>{
           {215.9f, 0}, {216, -1}, {235.9f, -1}, {236, 0}, {291.9f, 0}, {292, 1}, {311.9f, 1}, {40, 0}})
    EXPECT_EQ(click_step(x, value), step) << x;
  EXPECT_EQ(click_step(300, std::nullopt), 0);
}

SDL_Event mouse(Uint32 type, float x, float y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_EVENT_MOUSE_MOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

TEST(LauncherRows, EventMeanings) {
  using K = LauncherInput::Kind;
  SDL_Event quit{};
  quit.type = SDL_EVENT_QUIT;
  struct Case {
    SDL_Event event;
    K kind;
    int amount;
  };
  const Case cases[] = {
      {quit, K::Escape, 0},
      {key(SDLK_RETURN), K::Activate, 0},
      {key(SDLK_SPACE), K::Activate, 0},
      {key(SDLK_ESCAPE), K::Escape, 0},
      {key(SDLK_RIGHT), K::Step, 1},
      {key(SDLK_LEFT), K::Step, -1},
      {key(SDLK_DOWN), K::Move, 1},
      {key(SDLK_UP), K::Move, -1},
      {key(SDLK_A), K::None, 0},
      {pad(0), K::Activate, 0},
      {pad(1), K::Escape, 0},
      {pad(6), K::PadStart, 0},
      {pad(11), K::Move, -1},
      {pad(12), K::Move, 1},
      {pad(13), K::Step, -1},
      {pad(14), K::Step, 1},
      {pad(2), K::None, 0},
      {mouse(SDL_EVENT_MOUSE_MOTION, 1, 2), K::Select, 0},
      {mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, 1, 2), K::Click, 0},
      {mouse(SDL_EVENT_MOUSE_BUTTON_UP, 1, 2), K::None, 0},
  };
  for (const Case& c : cases) {
    const LauncherInput in = launcher_input_of(c.event);
    EXPECT_EQ(in.kind, c.kind) << c.event.type;
    EXPECT_EQ(in.amount, c.amount) << c.event.type;
  }
  EXPECT_TRUE(launcher_input_of(quit).quit);
  EXPECT_FALSE(launcher_input_of(key(SDLK_ESCAPE)).quit);
}

class HotkeysScreenTest : public LauncherFixtures {
 protected:
  void SetUp() override {
    LauncherFixtures::SetUp();
    hotkey_set({kKeyF10, kKeyF11, kKeyF8});
  }
};

TEST_F(HotkeysScreenTest, CaptureSwapsAndCancels) {
  HotkeysScreen screen;
  EXPECT_FALSE(hotkeys_screen_event(screen, key(SDLK_RETURN)));
  EXPECT_TRUE(screen.capture);
  EXPECT_FALSE(hotkeys_screen_event(screen, key(SDLK_F11)));
  EXPECT_FALSE(screen.capture);
  EXPECT_EQ(hotkey_get(), (std::vector<HotkeyCode>{kKeyF11, kKeyF10, kKeyF8}));
  EXPECT_EQ(count_of(log_text(), "launcher: hotkey stats set to F11"), 1u);

  for (const SDL_Event& cancel : {key(SDLK_ESCAPE), pad(1)}) {
    EXPECT_FALSE(hotkeys_screen_event(screen, key(SDLK_SPACE)));
    EXPECT_FALSE(hotkeys_screen_event(screen, cancel));
    EXPECT_FALSE(screen.capture);
    EXPECT_EQ(hotkey_get(), (std::vector<HotkeyCode>{kKeyF11, kKeyF10, kKeyF8}));
  }
  // A pad button: written to standard error, not the log.
  screen.selection = 2;
  EXPECT_FALSE(hotkeys_screen_event(screen, pad(0)));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(hotkeys_screen_event(screen, pad(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER)));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "launcher: hotkey hud_size set to Pad LB\n");
  EXPECT_EQ(hotkey_get()[2], 0x80000000u + SDL_GAMEPAD_BUTTON_LEFT_SHOULDER);
  EXPECT_EQ(count_of(log_text(), "hud_size set to"), 0u);
}

TEST_F(HotkeysScreenTest, BrowsingClearingAndLeaving) {
  HotkeysScreen screen;
  EXPECT_FALSE(hotkeys_screen_event(screen, key(SDLK_UP)));
  EXPECT_EQ(screen.selection, 4u);
  EXPECT_FALSE(hotkeys_screen_event(screen, pad(12)));
  EXPECT_EQ(screen.selection, 0u);
  EXPECT_FALSE(hotkeys_screen_event(screen, pad(2)));  // X clears
  EXPECT_EQ(hotkey_get()[0], 0u);
  EXPECT_EQ(hotkey_display_name(0), "None");
  EXPECT_EQ(count_of(log_text(), "launcher: hotkey stats turned off"), 1u);
  screen.selection = 3;
  EXPECT_FALSE(hotkeys_screen_event(screen, key(SDLK_DELETE)));  // nothing on "Reset to defaults"
  EXPECT_FALSE(hotkeys_screen_event(screen, key(SDLK_RETURN)));
  EXPECT_EQ(hotkey_get(), (std::vector<HotkeyCode>{kKeyF10, kKeyF11, kKeyF8}));
  EXPECT_FALSE(screen.capture);

  // Mouse bands 86 + 20 i, 18 high; the gaps select nothing.
  EXPECT_FALSE(hotkeys_screen_event(screen, mouse(SDL_EVENT_MOUSE_MOTION, 100, 104)));
  EXPECT_EQ(screen.selection, 3u);
  EXPECT_FALSE(hotkeys_screen_event(screen, mouse(SDL_EVENT_MOUSE_MOTION, 100, 106)));
  EXPECT_EQ(screen.selection, 1u);
  EXPECT_FALSE(hotkeys_screen_event(screen, mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, 100, 145)));
  EXPECT_FALSE(screen.capture);
  EXPECT_FALSE(hotkeys_screen_event(screen, mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, 11, 90)));
  EXPECT_FALSE(screen.capture);
  EXPECT_FALSE(hotkeys_screen_event(screen, mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, 12, 90)));
  EXPECT_TRUE(screen.capture);
  EXPECT_EQ(screen.selection, 0u);
  SDL_Event quit{};
  quit.type = SDL_EVENT_QUIT;
  EXPECT_TRUE(hotkeys_screen_event(screen, quit));  // leaves even while capturing

  HotkeysScreen fresh;
  EXPECT_TRUE(hotkeys_screen_event(fresh, mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, 200, 170)));  // "Back"
  for (const SDL_Event& leave : {key(SDLK_ESCAPE), pad(1), pad(6), quit}) {
    HotkeysScreen again;
    EXPECT_TRUE(hotkeys_screen_event(again, leave));
  }
}

TEST_F(LauncherFixtures, DialogStartLocation) {
  fs::create_directories(work_ / "games/x");
  write_file(work_ / "games/x/readme.txt", std::string_view("hi"));
  const std::string x = fs::canonical(work_ / "games/x").string();
  EXPECT_EQ(dialog_start_location((work_ / "games/x").string()), x + "/");
  EXPECT_EQ(dialog_start_location((work_ / "games/x/").string()), x + "/");
  EXPECT_EQ(dialog_start_location((work_ / "games/x/../x/readme.txt").string()), x + "/");
  const std::optional<fs::path> beside = folder_beside_program();
  ASSERT_TRUE(beside);
  std::string expected = beside->string();
  if (!expected.ends_with('/')) expected += '/';
  EXPECT_EQ(dialog_start_location((work_ / "missing").string()), expected);
  EXPECT_EQ(dialog_start_location(std::string_view("/tmp\0x", 6)), "");
}

TEST_F(LauncherFixtures, WhatAPickStandsFor) {
  const GameDescription& d = test_game();
  write_game_folder(work_ / "game", Build::v102);
  const std::string game = (work_ / "game").string();
  EXPECT_EQ(game_location_of_pick(d, game), game);
  EXPECT_EQ(game_location_of_pick(d, game + "/vorn2.exe"), game);
  EXPECT_EQ(folder_of_pick(game + "/vorn2.exe"), game);

  fs::create_directories(work_ / "holder");
  const fs::path image = make_game_disc(work_.path(), {""});
  fs::rename(image, work_ / "holder/game.iso");
  EXPECT_EQ(game_location_of_pick(d, (work_ / "holder").string()), (work_ / "holder/game.iso").string());
  EXPECT_EQ(game_location_of_pick(d, (work_ / "holder/game.iso").string()), (work_ / "holder/game.iso").string());

  fs::create_directories(work_ / "bad");
  write_file(work_ / "bad/broken.iso", std::string_view("not an image"));
  EXPECT_EQ(game_location_of_pick(d, (work_ / "bad/broken.iso").string()), (work_ / "bad").string());
  EXPECT_EQ(game_location_of_pick(d, (work_ / "bad").string()), (work_ / "bad").string());
}

TEST_F(LauncherFixtures, DiscLanguageChoicesAreKept) {
  const fs::path cd = make_fake_cd(work_.path(), {}, "langs");
  const std::vector<std::string> first = disc_language_choices(cd.string());
  EXPECT_EQ(first, (std::vector<std::string>{"", "ENU", "DEU"}));
  fs::remove_all(cd);
  EXPECT_EQ(disc_language_choices(cd.string()), first);
  EXPECT_EQ(disc_language_choices((work_ / "nothing").string()), (std::vector<std::string>{""}));
}

TEST(LauncherScreens, FooterHints) {
  GameDescription d;
  LauncherSettings s;
  GameFilesStatus bad{"Game files not found", false};
  EXPECT_EQ(footer_hints(d, s, bad, false).first, "Drop a disc image or folder here");
  EXPECT_EQ(footer_hints(d, s, {"ok", true}, false).first, "More languages: choose the CD above");
  EXPECT_EQ(footer_hints(d, s, bad, true).second, "Arrows/d-pad, Enter/A, Esc to go back");
  EXPECT_EQ(footer_hints(d, s, bad, false).second, "Arrows/d-pad, Enter/A, Esc to quit");
  s.processor_drawing = true;
  s.scale = 4;
  EXPECT_EQ(footer_hints(d, s, bad, false).first, "Higher 3D resolutions need a fast CPU");
  d.renderers = kTwoRenderers;
  s.renderer = 1;
  EXPECT_EQ(footer_hints(d, s, bad, false).first, "Software draws 3D at 640 x 480");
}

TEST(LauncherPicture, NameOfTheFirstLauncherStep) {
  EXPECT_EQ(launcher_picture_name("wait:1 launcher:shot1 launcher:shot2"), "shot1");
  EXPECT_EQ(launcher_picture_name("launcher:"), "");
  EXPECT_EQ(launcher_picture_name("a\xe2\x80\x83launcher:x\tb"), "x");  // em space
  EXPECT_EQ(launcher_picture_name("xlauncher:y"), std::nullopt);
  EXPECT_EQ(launcher_picture_name(""), std::nullopt);
  EXPECT_EQ(launcher_picture_name("launcher:\xff"), std::nullopt);
}

}  // namespace
}  // namespace recomp
