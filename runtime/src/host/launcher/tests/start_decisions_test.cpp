#include "runtime/src/host/launcher/start_decisions.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "disc/testing/fixture_tools.h"
#include "runtime/src/host/hotkeys/hotkeys.h"
#include "runtime/src/host/launcher/testing/fake_disc.h"

namespace recomp {
namespace {

using namespace recomp::testing;
namespace fs = std::filesystem;

const std::string kHeader(SETTINGS_HEADER);

TEST(LauncherWanted, EnvironmentAndArguments) {
  struct Case {
    const char* script;
    const char* headless;
    std::vector<std::string> arguments;
    bool wanted;
  };
  const Case cases[] = {
      {nullptr, nullptr, {}, true},
      {" \t\n", nullptr, {}, true},
      {"launcher:x", nullptr, {}, false},
      {nullptr, "", {}, false},
      {nullptr, nullptr, {"--PLAY"}, false},
      {nullptr, nullptr, {"--playx"}, true},
      {nullptr, nullptr, {"--launcher"}, true},
  };
  for (const Case& c : cases) {
    c.script ? setenv("RECOMP_SCRIPT", c.script, 1) : unsetenv("RECOMP_SCRIPT");
    c.headless ? setenv("RECOMP_HEADLESS", c.headless, 1) : unsetenv("RECOMP_HEADLESS");
    EXPECT_EQ(launcher_wanted(c.arguments), c.wanted) << (c.script ? c.script : "-");
  }
}

class Skip : public ::testing::Test {
 protected:
  void SetUp() override {
    use_test_environment(work_.path());
    testing::set_test_variable("SDL_VIDEO_DRIVER", "offscreen");
    open_test_log(work_.path());
    write_game_folder(game(), Build::v102);
  }
  fs::path game() const { return work_ / "g"; }
  void settings_file(const std::string& lines) {
    write_file(work_ / "beside" / (program_name() + ".settings.ini"), kHeader + lines);
  }
  TempDir work_;
};

TEST_F(Skip, EachCheckInOrder) {
  const std::string skipped = "launcher: skipped, as chosen; --launcher or Shift at start brings it back";
  LauncherSettings s;
  settings_file("skip_launcher=1\nscale=5\nfolder=" + game().string() + "\n");

  // The launcher option wins, and the file is not read here.
  const std::vector<std::string> launcher = {"--LAUNCHER"};
  EXPECT_FALSE(launcher_skip_decision(test_game(), launcher, s));
  EXPECT_EQ(s.scale, 3u);

  // A good, writable folder: skipped (no Shift seen by SDL's offscreen driver).
  EXPECT_TRUE(launcher_skip_decision(test_game(), {}, s));
  EXPECT_EQ(s.scale, 5u);
  EXPECT_EQ(count_of(log_text(), skipped), 1u);
  EXPECT_NE(log_text().find("launcher: game \"" + game().string() +
                            "\", renderer the game's only one, scale 5, fullscreen false, 3D on the processor false"),
            std::string::npos);

  settings_file("skip_launcher=0\nfolder=" + game().string() + "\n");
  s = {};
  EXPECT_FALSE(launcher_skip_decision(test_game(), {}, s));

  fs::remove_all(game());
  settings_file("skip_launcher=1\nfolder=" + game().string() + "\n");
  s = {};
  EXPECT_FALSE(launcher_skip_decision(test_game(), {}, s));
  EXPECT_EQ(count_of(log_text(), "launcher: launcher skipping is on, but the game folder no longer checks out "
                                 "(Game files are missing): showing it"),
            1u);

  // A good disc image, and a CD that can be installed from: shown without a line.
  const std::string before = log_text();
  const fs::path image = make_game_disc(work_.path(), {"VORN2/"});
  settings_file("skip_launcher=1\nfolder=" + image.string() + "\n");
  s = {};
  EXPECT_FALSE(launcher_skip_decision(test_game(), {}, s));
  const fs::path cd = make_fake_cd(work_.path());
  settings_file("skip_launcher=1\nfolder=" + cd.string() + "\n");
  s = {};
  EXPECT_FALSE(launcher_skip_decision(test_game(), {}, s));
  const std::string after = log_text();
  EXPECT_EQ(count_of(after, "no longer checks out"), 1u);
  EXPECT_EQ(count_of(after, skipped), 1u);

  // A positional argument keeps its folder.
  settings_file("skip_launcher=1\nfolder=" + cd.string() + "\n");
  s = {};
  s.folder = "/given";
  const std::vector<std::string> positional = {"/given"};
  EXPECT_FALSE(launcher_skip_decision(test_game(), positional, s));
  EXPECT_EQ(s.folder, "/given");
}

TEST_F(Skip, HotkeysLoadedAtEveryStart) {
  hotkey_set({});
  settings_file("folder=/elsewhere\nscale=6\nhotkey.stats=F11\r\n hotkey.hud_size = pad:LB\n");
  load_start_settings(test_game());
  EXPECT_EQ(hotkey_get(), (std::vector<HotkeyCode>{kKeyF11, kKeyF10, kHotkeyPadBit + 9}));
}

TEST(SetupLine, FolderQuotedWithEscapes) {
  TempDir work;
  open_test_log(work.path());
  LauncherSettings s;
  s.folder = "C:\\games\\\"vorn\"\n";
  s.scale = 2;
  s.fullscreen = true;
  s.processor_drawing = true;
  log_chosen_setup({}, s);
  EXPECT_NE(log_text().find("launcher: game \"C:\\\\games\\\\\\\"vorn\\\"\\n\", renderer the game's only one, scale 2, "
                            "fullscreen true, 3D on the processor true\n"),
            std::string::npos);
}

}  // namespace
}  // namespace recomp
