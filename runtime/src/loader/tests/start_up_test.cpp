#include "runtime/src/loader/start_up.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/src/host/launcher/process_arguments.h"
#include "runtime/src/host/launcher/settings.h"
#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

constexpr std::string_view kHudSize[] = {"Original", "75%", "100%", "125%", "150%"};
constexpr std::string_view kResolution[] = {"Screen", "1280 x 720", " 1920 x 1080 ", "2560x1440", "wide x tall"};
constexpr LauncherOption kOptions[] = {
    {"hud_size", "HUD size", kHudSize, 2, {0, 1}},
    {"resolution", "Resolution", kResolution, 0, {0, 0}},
};
constexpr GameSwitch kSwitches[] = {{"--cheats", 0x500000, "Cheats", false}};
constexpr RendererChoice kRenderers[] = {{"+set r_gl 1", "opengl"}, {"+set r_glide 1", "Glide"}};
constexpr RendererChoice kWordRenderers[] = {{"+gl", "opengl"}, {"+glide", "Glide"}};
constexpr LanguageChoice kLanguages[] = {{"+lang_en", "English"}, {"+lang_de", "Deutsch"}};
constexpr ModuleSpec kModules[] = {{"game.exe", "", "", 0x400000}};
constexpr std::string_view kTemplate =
    "vorn2.exe +set r_mode -1 +set r_customwidth {desktop-width} +set r_customheight {desktop-height} +set "
    "com_maxfps 0 +set in_mouse -1 +set in_joystick 1 +exec vorn2-kesh-pad.cfg";

GameDescription test_description() {
  GameDescription d{};
  d.title = "Game";
  d.version = "1.0";
  d.requirement = "the game itself";
  d.command_line = kTemplate;
  d.switches = kSwitches;
  d.renderers = kRenderers;
  d.languages = kLanguages;
  d.options = kOptions;
  d.modules = kModules;
  return d;
}

// Sets or removes variables for one test and puts the old values back.
class ScopedEnv {
 public:
  ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      if (value) {
        setenv(name, value, 1);
      } else {
        unsetenv(name);
      }
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(SplitArguments, Cases) {
  struct Case {
    Args arguments, runtime, game;
  };
  const Case cases[] = {
      {{"--window", "+set", "fov", "100", "--scale=2", "+map", "m1"},
       {"--window", "--scale=2"},
       {"+set", "fov", "100", "+map", "m1"}},
      {{"/games/x", "--play"}, {"/games/x", "--play"}, {}},
      {{"+", "--x", "-", "y"}, {"--x"}, {"+", "-", "y"}},
      {{"a", "+b", "-"}, {"a"}, {"+b", "-"}},
      {{}, {}, {}},
  };
  for (const Case& c : cases) {
    const SplitArguments split = split_arguments(c.arguments);
    EXPECT_EQ(split.runtime, c.runtime);
    EXPECT_EQ(split.game, c.game);
  }
}

TEST(SettleNumbers, Scale) {
  struct Case {
    Args arguments;
    const char* env;
    uint32_t expected;
  };
  const Case cases[] = {
      {{"--scale=0"}, nullptr, 1},
      {{"--scale=9"}, nullptr, 6},
      {{"--scale=abc", "--scale=2"}, "5", 2},
      {{"--scale=+4"}, nullptr, 4},
      {{"--scale=++4"}, nullptr, 3},
      {{"--scale=4294967296"}, nullptr, 3},
      {{"--SCALE=2"}, "5", 5},
      {{}, " 2", 3},
      {{}, "2 ", 3},
      {{}, "+2", 2},
      {{}, "-2", 3},
      {{}, "", 3},
      {{}, nullptr, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(settle_scale(c.arguments, c.env), c.expected) << (c.arguments.empty() ? "" : c.arguments[0]) << " / "
                                                            << (c.env ? c.env : "unset");
  }
}

TEST(SettleNumbers, Anisotropy) {
  const std::pair<Args, uint32_t> cases[] = {
      {{"--anisotropy=12"}, 8}, {{"--anisotropy=0"}, 1},  {{}, 16},
      {{"--anisotropy=3"}, 2},  {{"--anisotropy=99"}, 16}, {{"--anisotropy=x", "--anisotropy=5"}, 4},
  };
  for (const auto& [arguments, expected] : cases) EXPECT_EQ(settle_anisotropy(arguments), expected) << arguments[0];
}

TEST(OptionValues, CommandLineForms) {
  const LauncherOption& hud = kOptions[0];
  struct Case {
    Args arguments;
    std::optional<uint64_t> expected;
  };
  const Case cases[] = {
      {{"--mod=HUD_SIZE:125%"}, 3},
      {{"--mod=hud_size:3"}, 3},
      {{"--mod-off=hud_size", "--mod=hud_size:125%"}, 3},
      {{"--mod=hud_size:9", "--mod-on=hud_size"}, 1},
      {{"--mod-on=hud_size", "--mod-off=HUD_SIZE"}, 0},
      {{"--mod=hud_size: +2 "}, 2},
      {{"--mod=hud_size:5"}, std::nullopt},
      {{"--mod=hud_size:-1"}, std::nullopt},
      {{"--mod=hud_size"}, std::nullopt},
      {{"--mod=hud_sizes:1"}, std::nullopt},
      {{"--MOD=hud_size:1"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(option_given_on_command_line(hud, c.arguments), c.expected) << (c.arguments.empty() ? "" : c.arguments[0]);
  }
}

struct Exited {
  int code;
};

// Fake services: each records what it was asked and with which folder.
struct Fakes {
  std::vector<std::string> calls;
  std::vector<std::string> log;
  std::vector<std::string> boxes;
  std::set<std::string> passing;  // folders whose check passes
  bool headless = false;
  bool launcher_wanted = false;
  bool skip_launcher = true;
  std::optional<LauncherSettings> launcher_choice;
  std::string skip_saw_folder = "(not asked)";
  bool skip_saw_fullscreen = false;
  std::map<std::string, std::string> settles;  // folder -> the folder it settles to; others fail
  std::optional<std::string> language_problem;
  std::string language_pack_asked = "(not asked)";
  std::optional<DesktopSize> desktop;
  int desktop_calls = 0;
  std::optional<GameStart> started;

  StartUpServices services() {
    StartUpServices s;
    s.settings_location_at_start = [this](const GameDescription&, std::span<const std::string>) {
      calls.push_back("settings location");
    };
    s.open_log = [this](const GameDescription&) { calls.push_back("open log"); };
    s.install_crash_hook = [this](const GameDescription&) { calls.push_back("crash hook"); };
    s.xdg_folders_in_use = [] { return std::nullopt; };
    s.folder_beside_program = [] { return fs::path("/nowhere/beside"); };
    s.launcher_picture = [](const GameDescription&, const LauncherSettings&) {};
    s.load_start_settings = [](const GameDescription&) {};
    s.launcher_wanted = [this](std::span<const std::string>) { return launcher_wanted; };
    s.launcher_skip_decision = [this](const GameDescription&, std::span<const std::string>, LauncherSettings& settings) {
      skip_saw_folder = settings.folder;
      skip_saw_fullscreen = settings.fullscreen;
      return skip_launcher;
    };
    s.launcher_loop = [this](const GameDescription&, LauncherSettings& settings) {
      if (!launcher_choice) return LauncherResult::Quit;
      settings = *launcher_choice;
      return LauncherResult::Start;
    };
    s.setup_language_pack = [this](const std::string&, const std::string& pack, const fs::path&) {
      language_pack_asked = pack;
      return language_problem;
    };
    s.desktop_mode = [this] {
      ++desktop_calls;
      return desktop;
    };
    s.check_game_folder = [this](const GameDescription&, const std::string& folder) -> std::optional<std::string> {
      calls.push_back("check " + folder);
      if (passing.count(folder)) return std::nullopt;
      return "report on " + folder;
    };
    s.settle_game_folder = [this](const GameDescription&, const std::string& folder, const std::string& patch,
                                  std::string_view language) -> Result<std::string> {
      calls.push_back("settle " + folder + " patch=" + patch + " pack=" + std::string(language));
      if (const auto it = settles.find(folder); it != settles.end()) return it->second;
      if (passing.count(folder)) return folder;
      return Failure{"can't settle " + folder};
    };
    s.log_line = [this](std::string_view text) { log.emplace_back(text); };
    s.show_message_box = [this](std::string_view title, std::string_view text) {
      boxes.push_back(std::string(title) + ": " + std::string(text));
    };
    s.is_headless_run = [this] { return headless; };
    s.run_game = [this](const GameStart& start) { started = start; };
    s.exit_process = [](int code) { throw Exited{code}; };
    return s;
  }

  // Runs start-up; the exit code, or none when it returned after the game thread.
  std::optional<int> run(const Args& arguments, const GameDescription& description) {
    const StartUpServices s = services();
    try {
      start_up(description, arguments, s);
    } catch (const Exited& exited) {
      return exited.code;
    }
    return std::nullopt;
  }
};

LauncherSettings settings_for(const Args& runtime) {
  Fakes fakes;
  return settings_from_command_line(test_description(), runtime, fakes.services());
}

TEST(SettingsFromCommandLine, FlagsRenderersAndLanguages) {
  EXPECT_TRUE(settings_for({"--FullScreen"}).fullscreen);
  EXPECT_FALSE(settings_for({"--fullscreen=1"}).fullscreen);
  EXPECT_TRUE(settings_for({"--DRAWING=Processor"}).processor_drawing);
  EXPECT_EQ(settings_for({"--Cheats"}).switches, std::vector<bool>{true});
  EXPECT_EQ(settings_for({}).switches, std::vector<bool>{false});

  struct Case {
    Args arguments;
    uint64_t renderer, language;
  };
  const Case cases[] = {
      {{"--renderer=GLIDE"}, 1, 0},
      {{"--renderer=+SET R_GLIDE 1"}, 1, 0},
      {{"--renderer=vulkan", "--renderer=OpenGL"}, 0, 0},
      {{"--renderer=glid", "--renderer=glide"}, 1, 0},
      {{"--language=deutsch"}, 0, 1},
      {{"--language=+lang_de"}, 0, 1},
      {{"--language=klingon"}, 0, 0},
  };
  for (const Case& c : cases) {
    const LauncherSettings s = settings_for(c.arguments);
    EXPECT_EQ(s.renderer, c.renderer) << c.arguments.back();
    EXPECT_EQ(s.language, c.language) << c.arguments.back();
  }
  GameDescription no_renderers = test_description();
  no_renderers.renderers = {};
  Fakes fakes;
  const Args arguments = {"--language=Deutsch"};
  EXPECT_EQ(settings_from_command_line(no_renderers, arguments, fakes.services()).language, 1u);

  const LauncherSettings texts = settings_for({"--language-pack=de", "--add-patch=/p.exe", "--language-disc=/d"});
  EXPECT_EQ(texts.language_pack, "DE");
  EXPECT_EQ(texts.patch, "/p.exe");
  EXPECT_EQ(texts.language_disc, "/d");
  EXPECT_EQ(settings_for({"--mod=hud_size:1"}).option_values, (std::vector<uint64_t>{1, 0}));
  EXPECT_EQ(settings_for({"/games/x", "other"}).folder, "/games/x");
}

TEST(GameCommandLine, Cases) {
  const GameDescription d = test_description();
  LauncherSettings s;
  s.option_values = {2, 0};  // "Screen"
  s.renderer = 99;  // beyond the list: nothing appended
  s.language = 99;
  Fakes fakes;
  fakes.desktop = DesktopSize{2560, 1440};
  const StartUpServices services = fakes.services();
  EXPECT_EQ(game_command_line(d, s, Args{"+map", "m1"}, services.desktop_mode),
            "vorn2.exe +set r_mode -1 +set r_customwidth 2560 +set r_customheight 1440 +set com_maxfps 0 +set "
            "in_mouse -1 +set in_joystick 1 +exec vorn2-kesh-pad.cfg +map m1");
  EXPECT_EQ(fakes.desktop_calls, 1);

  GameDescription small = d;
  small.command_line = "g {desktop-width}x{desktop-height} {desktop-width}";
  struct Case {
    uint64_t resolution;
    std::optional<DesktopSize> desktop;
    const char* expected;
    int desktop_calls;
  };
  const Case cases[] = {
      {2, DesktopSize{2560, 1440}, "g 1920x1080 1920", 0},  // the choice decides, trimmed
      {3, std::nullopt, "g 2560x1440 2560", 0},
      {4, DesktopSize{800, 600}, "g 800x600 800", 1},       // not numbers
      {0, std::nullopt, "g 1920x1080 1920", 1},             // no desktop
      {7, DesktopSize{640, 480}, "g 640x480 640", 1},       // a value beyond the choices
  };
  for (const Case& c : cases) {
    fakes.desktop = c.desktop;
    fakes.desktop_calls = 0;
    s.option_values = {2, c.resolution};
    EXPECT_EQ(game_command_line(small, s, {}, services.desktop_mode), c.expected) << c.resolution;
    EXPECT_EQ(fakes.desktop_calls, c.desktop_calls) << c.resolution;
  }

  GameDescription plain = d;
  plain.command_line = "g +gl +GLIDE  +lang_de x";
  plain.renderers = kWordRenderers;
  fakes.desktop_calls = 0;
  s.renderer = 1;
  s.language = 0;
  EXPECT_EQ(game_command_line(plain, s, Args{"{desktop-width}"}, services.desktop_mode),
            "g x +glide +lang_en {desktop-width}");
  EXPECT_EQ(fakes.desktop_calls, 0);
}

TEST(StartUp, RunsTheStepsInOrderAndStartsTheGame) {
  const ScopedEnv env{{"RECOMP_SCALE", "5"}, {"RECOMP_ANISOTROPY", "2"}, {"RECOMP_GLIDE", nullptr},
                      {"RECOMP_FULLSCREEN", "0"}};
  Fakes fakes;
  fakes.passing = {"/games/x"};
  fakes.desktop = DesktopSize{1024, 768};
  const GameDescription d = test_description();
  EXPECT_EQ(fakes.run({"/games/x", "--scale=2", "--anisotropy=4", "--drawing=processor", "--mod=hud_size:0", "+map",
                       "m1"},
                      d),
            std::nullopt);
  ASSERT_TRUE(fakes.started);
  EXPECT_EQ(fakes.started->description, &d);
  EXPECT_EQ(fakes.started->folder, "/games/x");
  EXPECT_EQ(fakes.started->option_values, (std::vector<uint64_t>{0, 0}));
  EXPECT_EQ(fakes.started->switch_flags, std::vector<bool>{false});
  EXPECT_TRUE(fakes.started->command_line.ends_with("+exec vorn2-kesh-pad.cfg +set r_gl 1 +lang_en +map m1"))
      << fakes.started->command_line;
  EXPECT_EQ(std::vector<std::string>(fakes.calls.begin(), fakes.calls.begin() + 3),
            (std::vector<std::string>{"settings location", "open log", "crash hook"}));
  EXPECT_EQ(fakes.log.back(), "game folder: /games/x\ncommand: " + fakes.started->command_line);
  EXPECT_EQ(process_arguments(),
            (std::vector<std::string>{program_name(), "/games/x", "--scale=2", "--anisotropy=4", "--drawing=processor",
                                      "--mod=hud_size:0", "+map", "m1"}));
  EXPECT_STREQ(std::getenv("RECOMP_SCALE"), "2");
  EXPECT_STREQ(std::getenv("RECOMP_ANISOTROPY"), "2");  // already set: it wins
  EXPECT_STREQ(std::getenv("RECOMP_GLIDE"), "cpu");
  EXPECT_STREQ(std::getenv("RECOMP_FULLSCREEN"), "0");  // not full screen: left alone

  const ScopedEnv env2{{"RECOMP_SCALE", "5"}, {"RECOMP_GLIDE", "gl"}, {"RECOMP_ANISOTROPY", nullptr}};
  Fakes again;
  again.passing = {"/games/x"};
  again.run({"/games/x", "--drawing=processor", "--fullscreen"}, d);
  EXPECT_STREQ(std::getenv("RECOMP_SCALE"), "5");  // from the environment, written back
  EXPECT_STREQ(std::getenv("RECOMP_ANISOTROPY"), "16");
  EXPECT_STREQ(std::getenv("RECOMP_GLIDE"), "gl");
  EXPECT_STREQ(std::getenv("RECOMP_FULLSCREEN"), "1");
}

TEST(StartUp, LauncherBranch) {
  const GameDescription d = test_description();
  struct Case {
    Args arguments;
    const char* folder_seen;
    bool fullscreen_seen;
  };
  const Case cases[] = {
      {{"--scale=2"}, "", true},
      {{}, "", true},
      {{"--window"}, "", false},
      {{"--Window"}, "", true},
      {{"/games/x", "--window", "--fullscreen"}, "/games/x", true},
      {{"/games/x", "+map", "m1"}, "/games/x", true},
  };
  for (const Case& c : cases) {
    Fakes fakes;
    fakes.launcher_wanted = true;
    fakes.passing = {"/games/x", "game"};
    fakes.run(c.arguments, d);
    EXPECT_EQ(fakes.skip_saw_folder, c.folder_seen) << (c.arguments.empty() ? "" : c.arguments[0]);
    EXPECT_EQ(fakes.skip_saw_fullscreen, c.fullscreen_seen) << (c.arguments.empty() ? "" : c.arguments[0]);
  }

  Fakes quits;
  quits.launcher_wanted = true;
  quits.skip_launcher = false;
  EXPECT_EQ(quits.run({}, d), 0);
  EXPECT_FALSE(quits.started);

  Fakes chooses;
  chooses.launcher_wanted = true;
  chooses.skip_launcher = false;
  chooses.passing = {"/chosen"};
  chooses.launcher_choice = LauncherSettings{};
  chooses.launcher_choice->folder = "/chosen";
  chooses.launcher_choice->option_values = {4, 1};
  EXPECT_EQ(chooses.run({}, d), std::nullopt);
  ASSERT_TRUE(chooses.started);
  EXPECT_EQ(chooses.started->folder, "/chosen");
  EXPECT_EQ(chooses.started->option_values, (std::vector<uint64_t>{4, 1}));
}

TEST(StartUp, LanguagePackNames) {
  const GameDescription d = test_description();
  Fakes plain;
  plain.passing = {"/g"};
  plain.language_problem = "no such pack";
  const std::string out = testing::capture_stdout([&] { plain.run({"/g", "--language-pack=de-at"}, d); });
  EXPECT_EQ(plain.language_pack_asked, "DE-AT");
  EXPECT_EQ(out, "language pack not used: no such pack\n");
  EXPECT_EQ(plain.log.front(), "language pack not used: no such pack");

  Fakes climbing;
  climbing.passing = {"/g"};
  const std::string climbed = testing::capture_stdout([&] { climbing.run({"/g", "--language-pack=../x"}, d); });
  EXPECT_EQ(climbing.language_pack_asked, "(not asked)");
  EXPECT_EQ(climbed, "language pack not used: the name ../x isn't a language code\n");
}

TEST(StartUp, CheckChain) {
  const GameDescription d = test_description();
  const std::string title = "Game: ";

  // The settled folder, not the chosen one, is checked and played; patch and pack reach the flows.
  Fakes cd;
  cd.settles = {{"/cdrom", "/installed"}};
  cd.passing = {"/installed"};
  EXPECT_EQ(cd.run({"/cdrom", "--add-patch=/p.exe", "--language-pack=fr"}, d), std::nullopt);
  EXPECT_EQ(std::vector<std::string>(cd.calls.begin() + 3, cd.calls.end()),
            (std::vector<std::string>{"settle /cdrom patch=/p.exe pack=FR", "check /installed"}));
  ASSERT_TRUE(cd.started);
  EXPECT_EQ(cd.started->folder, "/installed");

  // A failing install, unpack or copy is shown as given and ends with exit code 1 before any check.
  Fakes bad_cd;
  EXPECT_EQ(bad_cd.run({"/cdrom"}, d), 1);
  EXPECT_EQ(bad_cd.boxes, std::vector<std::string>{title + "can't settle /cdrom"});
  EXPECT_EQ(bad_cd.calls.back(), "settle /cdrom patch= pack=");
  EXPECT_FALSE(bad_cd.started);

  // The final check's report follows the folder entry in the log and is shown; headless on stderr only.
  Fakes missing;
  missing.settles = {{"/nothing", "/nothing"}};
  EXPECT_EQ(missing.run({"/nothing"}, d), 1);
  ASSERT_EQ(missing.log.size(), 2u);
  EXPECT_TRUE(missing.log[0].starts_with("game folder: /nothing\ncommand: vorn2.exe "));
  EXPECT_EQ(missing.log[1], "report on /nothing");
  EXPECT_EQ(missing.boxes, std::vector<std::string>{title + "report on /nothing"});
  EXPECT_FALSE(missing.started);

  Fakes headless;
  headless.headless = true;
  headless.settles = {{"/nothing", "/nothing"}};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(headless.run({"/nothing"}, d), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "report on /nothing\n");
  EXPECT_TRUE(headless.boxes.empty());
}

}  // namespace
}  // namespace recomp
