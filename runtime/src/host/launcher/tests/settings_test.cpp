#include "runtime/src/host/launcher/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "disc/testing/fixture_tools.h"
#include "runtime/src/host/hotkeys/hotkeys.h"
#include "runtime/src/host/launcher/testing/test_game.h"

namespace recomp {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

const std::string kHeader(SETTINGS_HEADER);

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_test_environment(temp_.path());
    testing::set_test_variable("SDL_VIDEO_DRIVER", "offscreen");
    hotkey_set({});
  }
  fs::path beside() const { return temp_ / "beside"; }
  fs::path xdg_config() const { return temp_ / "config" / "vorn-2-kesh"; }
  fs::path settings_beside() const { return beside() / (program_name() + ".settings.ini"); }
  fs::path launcher_ini() const { return temp_ / "data" / "Rararorave Vadir" / "Vorn 2" / "launcher.ini"; }
  LauncherSettings start_values() const {
    LauncherSettings s;
    s.option_values = {2, 2, 0, 0};
    return s;
  }
  TempDir temp_;
};

TEST_F(Settings, WithoutHomeNothingMovesToXdg) {
  unsetenv("HOME");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_FALSE(xdg_folders("Vorn 2"));
  const std::vector<std::string> arguments = {"--XDG"};
  settings_location_at_start(testing::test_game(), arguments);
  EXPECT_FALSE(xdg_folders_in_use());
  EXPECT_EQ(settings_file_path(), settings_beside());
}

TEST_F(Settings, RelativeConfigHomeIsIgnored) {
  setenv("XDG_CONFIG_HOME", "relative/config", 1);
  const auto pair = xdg_folders("Vorn 2");
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->config, temp_ / "home" / ".config" / "vorn-2-kesh");
  EXPECT_EQ(pair->data, temp_ / "data" / "vorn-2-kesh");
}

TEST_F(Settings, XdgChosenByFlagOrByAFileWithTheHeader) {
  struct Case {
    std::vector<std::string> arguments;
    const char* file;
    std::string text;
    bool xdg;
  };
  const Case cases[] = {
      {{"--xdg"}, nullptr, "", true},
      {{}, "settings.ini", kHeader + "scale=2\n", true},
      {{}, "settings.ini", "scale=2\n", false},
      {{}, nullptr, "", false},
  };
  for (const Case& c : cases) {
    TempDir root;
    testing::use_test_environment(root.path());
    use_xdg_folders("Vorn 2", false);
    const fs::path config = root / "config" / "vorn-2-kesh";
    if (c.file) {
      fs::create_directories(config);
      testing::write_file(config / c.file, c.text);
    }
    settings_location_at_start(testing::test_game(), c.arguments);
    ASSERT_EQ(xdg_folders_in_use().has_value(), c.xdg) << c.text;
    if (c.xdg) {
      EXPECT_TRUE(fs::is_directory(root / "data" / "vorn-2-kesh"));
      EXPECT_EQ(testing::read_file(config / (program_name() + ".settings.ini")).size(), SETTINGS_HEADER.size());
    }
  }
}

TEST_F(Settings, TurningXdgOffDeletesOnlyOurFiles) {
  use_xdg_folders("Vorn 2", true);
  ASSERT_TRUE(xdg_folders_in_use());
  testing::write_file(xdg_config() / "settings.ini", kHeader);
  use_xdg_folders("Vorn 2", false);
  EXPECT_FALSE(xdg_folders_in_use());
  EXPECT_FALSE(fs::exists(xdg_config()));

  use_xdg_folders("Vorn 2", true);
  testing::write_file(xdg_config() / "settings.ini", "mine\n");
  use_xdg_folders("Vorn 2", false);
  EXPECT_FALSE(fs::exists(xdg_config() / (program_name() + ".settings.ini")));
  EXPECT_TRUE(fs::exists(xdg_config() / "settings.ini"));
  EXPECT_TRUE(fs::exists(temp_ / "data" / "vorn-2-kesh"));
}

TEST_F(Settings, ForeignFileBesideTheProgramIsNeverTouched) {
  const std::string foreign = "scale=5\nmine, not the launcher's\n";
  testing::write_file(settings_beside(), foreign);
  EXPECT_FALSE(settings_file_path());
  EXPECT_FALSE(read_settings_text());

  // Neither is "settings.ini" beside it read: the saves go to "launcher.ini" and are read from there.
  testing::write_file(beside() / "settings.ini", kHeader + "scale=4\n");
  LauncherSettings s = start_values();
  read_settings(testing::test_game(), s, false);
  EXPECT_EQ(s.scale, 3u);

  s.scale = 2;
  save_launcher_settings(testing::test_game(), s);
  EXPECT_EQ(testing::read_file(settings_beside()), std::vector<uint8_t>(foreign.begin(), foreign.end()));
  const std::optional<std::string> saved = read_text_file(launcher_ini());
  ASSERT_TRUE(saved);
  EXPECT_NE(saved->find("\nscale=2\n"), std::string::npos);
  LauncherSettings back = start_values();
  read_settings(testing::test_game(), back, false);
  EXPECT_EQ(back.scale, 2u);
  EXPECT_EQ(launcher_ini_path("Vorn 2"), launcher_ini());
  EXPECT_EQ(preference_folder("Vorn 2"), launcher_ini().parent_path());
}

TEST_F(Settings, ValuesOfTheFile) {
  const fs::path game = temp_ / "game";
  testing::write_game_folder(game, testing::Build::v102);
  testing::write_file(temp_ / "disc.ISO", "x");
  struct Case {
    std::string lines;
    void (*check)(const LauncherSettings&);
  };
  static fs::path game_s, image_s;
  game_s = game;
  image_s = temp_ / "disc.ISO";
  const Case cases[] = {
      {"scale=0\n", [](const LauncherSettings& s) { EXPECT_EQ(s.scale, 1u); }},
      {"scale=9\n", [](const LauncherSettings& s) { EXPECT_EQ(s.scale, 6u); }},
      {"scale=x\n", [](const LauncherSettings& s) { EXPECT_EQ(s.scale, 3u); }},
      {"scale=+4\r\n", [](const LauncherSettings& s) { EXPECT_EQ(s.scale, 4u); }},
      {"scale=5\nscale=2\n", [](const LauncherSettings& s) { EXPECT_EQ(s.scale, 2u); }},
      {"Scale=5\n", [](const LauncherSettings& s) { EXPECT_EQ(s.scale, 3u); }},
      {"fullscreen=true\n", [](const LauncherSettings& s) { EXPECT_FALSE(s.fullscreen); }},
      {" fullscreen = 1 \n", [](const LauncherSettings& s) { EXPECT_TRUE(s.fullscreen); }},
      {"skip_launcher=1\n", [](const LauncherSettings& s) { EXPECT_TRUE(s.skip_launcher); }},
      {"drawing=processor\n", [](const LauncherSettings& s) { EXPECT_TRUE(s.processor_drawing); }},
      {"drawing=Processor\n", [](const LauncherSettings& s) { EXPECT_FALSE(s.processor_drawing); }},
      {"language-pack=deu\nlanguage-disc=/d\n",
       [](const LauncherSettings& s) {
         EXPECT_EQ(s.language_pack, "DEU");
         EXPECT_EQ(s.language_disc, "/d");
       }},
      {"folder=" + (game / "vorn2.exe").string() + "\n",
       [](const LauncherSettings& s) { EXPECT_EQ(s.folder, game_s.string()); }},
      {"folder=" + (temp_ / "disc.ISO").string() + "\n",
       [](const LauncherSettings& s) { EXPECT_EQ(s.folder, image_s.string()); }},
      {"folder=\n", [](const LauncherSettings& s) { EXPECT_EQ(s.folder, "start"); }},
      {"mod.hud_size=oRIGINAL\n", [](const LauncherSettings& s) { EXPECT_EQ(s.option_values[1], 0u); }},
      {"mod.hud_size=+4\n", [](const LauncherSettings& s) { EXPECT_EQ(s.option_values[1], 4u); }},
      {"mod.hud_size=5\n", [](const LauncherSettings& s) { EXPECT_EQ(s.option_values[1], 2u); }},
      {"mod.resolution=1280 X 720\nmod.resolution=3\n",
       [](const LauncherSettings& s) { EXPECT_EQ(s.option_values[3], 3u); }},
      {"hotkey.stats=F11\n", [](const LauncherSettings&) { EXPECT_EQ(hotkey_get()[1], kKeyF10); }},
  };
  for (const Case& c : cases) {
    hotkey_set({});
    testing::write_file(settings_beside(), kHeader + c.lines);
    LauncherSettings s = start_values();
    s.folder = "start";
    read_settings(testing::test_game(), s, false);
    SCOPED_TRACE(c.lines);
    c.check(s);
  }
}

TEST_F(Settings, CommandLineOptionsWin) {
  const std::string file = kHeader +
                           "folder=/from/file\nlanguage-pack=fra\nlanguage-disc=/file\ndrawing=processor\n"
                           "mod.hud_size=0\nmod.left_stick=1\n";
  testing::write_file(settings_beside(), file);
  testing::use_test_environment(temp_.path(), {"/given", "--language-pack=deu", "--language-disc=/arg",
                                               "--drawing=card", "--mod=hud_size:150%"});
  LauncherSettings s = start_values();
  s.folder = "/given";
  s.language_pack = "DEU";
  s.language_disc = "/arg";
  s.option_values[1] = 4;
  read_settings(testing::test_game(), s, true);
  EXPECT_EQ(s.folder, "/given");
  EXPECT_EQ(s.language_pack, "DEU");
  EXPECT_EQ(s.language_disc, "/arg");
  EXPECT_FALSE(s.processor_drawing);
  EXPECT_EQ(s.option_values[1], 4u);
  EXPECT_EQ(s.option_values[2], 1u);  // not on the command line

  // Arguments after the first "+" belong to the game.
  testing::use_test_environment(temp_.path(), {"+set", "--language-pack=deu"});
  s = start_values();
  read_settings(testing::test_game(), s, false);
  EXPECT_EQ(s.language_pack, "FRA");
  EXPECT_EQ(s.folder, "/from/file");
}

TEST_F(Settings, SaveTextLineForLine) {
  LauncherSettings s = start_values();
  s.folder = (temp_ / "beside" / ".." / "beside").string();
  s.scale = 5;
  s.fullscreen = true;
  s.language_pack = "DEU";
  s.option_values = {1, 4, 0, 8};
  s.skip_launcher = true;
  hotkey_set({'a', 0, kHotkeyPadBit + 6});
  EXPECT_EQ(launcher_settings_text(testing::test_game(), s),
            kHeader + "folder=" + (temp_ / "beside").string() +
                "\nscale=5\nfullscreen=1\ndrawing=card\nlanguage-disc=\nlanguage-pack=DEU\n"
                "mod.hor_plus=1\nmod.hud_size=4\nmod.left_stick=0\nmod.resolution=8\nskip_launcher=1\n"
                "hotkey.stats=A\nhotkey.fullscreen=none\nhotkey.hud_size=pad:Start\n");
  EXPECT_EQ(folder_text_for_saving("/no/such/folder"), "/no/such/folder");
  EXPECT_EQ(folder_text_for_saving("\\\\?\\C:\\game"), "C:\\game");

  // Saved, read back into fresh start values.
  save_launcher_settings(testing::test_game(), s);
  hotkey_set({});
  LauncherSettings back = start_values();
  read_settings(testing::test_game(), back, false);
  EXPECT_EQ(back.option_values, s.option_values);
  EXPECT_EQ(back.scale, 5u);
  EXPECT_EQ(hotkey_get(), (std::vector<HotkeyCode>{'a', 0, kHotkeyPadBit + 6}));
}

TEST_F(Settings, SettingsIniBesideAMissingFileIsReadOnlyWithTheHeader) {
  testing::write_file(beside() / "settings.ini", "scale=5\n");
  EXPECT_FALSE(read_settings_text());
  testing::write_file(beside() / "settings.ini", kHeader + "scale=4\n");
  EXPECT_EQ(read_settings_text(), kHeader + "scale=4\n");
  EXPECT_EQ(settings_file_path(), settings_beside());
}

TEST_F(Settings, ModSettingReplacesEveryLineOfItsKey) {
  testing::write_file(settings_beside(), kHeader + "mod.hud_size=1\nscale=2\n mod.hud_size =3\r\nmod.hud_sizes=1\n");
  EXPECT_TRUE(write_mod_setting("Vorn 2", "hud_size", 4));
  EXPECT_EQ(read_text_file(settings_beside()),
            kHeader + "mod.hud_size=4\nscale=2\nmod.hud_size=4\nmod.hud_sizes=1\n");
}

TEST_F(Settings, ModSettingWithoutAnyFileMakesLauncherIni) {
  EXPECT_TRUE(write_mod_setting("Vorn 2", "hud_size", 3));
  EXPECT_EQ(read_text_file(launcher_ini()), kHeader + "mod.hud_size=3\n");
  EXPECT_FALSE(fs::exists(settings_beside()));
}

// A launcher.ini that isn't text would lose every saved choice to a one-line file.
TEST_F(Settings, ModSettingKeepsALauncherIniThatIsNotText) {
  const std::string bytes = kHeader + "scale=2\n\xff\xfe mod.hud_size=1\n";
  fs::create_directories(launcher_ini().parent_path());
  testing::write_file(launcher_ini(), bytes);
  const Result<void> written = write_mod_setting("Vorn 2", "hud_size", 3);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.message(), launcher_ini().string() + " can't be written: it can't be read as text");
  std::ifstream in(launcher_ini(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), bytes);
}

TEST_F(Settings, ReplacementsKeepTheFileMode) {
  testing::write_file(settings_beside(), kHeader + "scale=2\n");
  fs::permissions(settings_beside(), fs::perms(0600));
  EXPECT_TRUE(write_mod_setting("Vorn 2", "hud_size", 3));
  EXPECT_EQ(fs::status(settings_beside()).permissions(), fs::perms(0600));
  fs::permissions(settings_beside(), fs::perms(0640));
  save_launcher_settings(testing::test_game(), start_values());
  EXPECT_EQ(fs::status(settings_beside()).permissions(), fs::perms(0640));
  EXPECT_NE(read_text_file(settings_beside())->find("mod.hud_size=2\n"), std::string::npos);
}

TEST_F(Settings, AtomicWritesKeepLinksAndLeaveNoTemporaryFile) {
  const fs::path real = temp_ / "elsewhere" / "real.ini";
  fs::create_directories(real.parent_path());
  testing::write_file(real, kHeader + "scale=2\n");
  fs::create_symlink(real, settings_beside());
  struct stat before {};
  ASSERT_EQ(stat(real.c_str(), &before), 0);

  LauncherSettings s = start_values();
  s.scale = 6;
  save_launcher_settings(testing::test_game(), s);
  EXPECT_TRUE(fs::is_symlink(settings_beside()));
  struct stat after {};
  ASSERT_EQ(stat(real.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);
  EXPECT_NE(read_text_file(real)->find("\nscale=6\n"), std::string::npos);
  for (const fs::path& folder : {beside(), real.parent_path()}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      EXPECT_EQ(entry.path().extension(), ".ini") << entry.path();
    }
  }
}

}  // namespace
}  // namespace recomp
