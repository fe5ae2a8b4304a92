#include "src/game_description.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "runtime/src/loader/game_thread.h"
#include "runtime/src/sys/stop.h"
#include "src/overrides/override_list.h"

namespace {

using recomp::GameDescription;

std::vector<std::string> texts(std::span<const std::string_view> views) { return {views.begin(), views.end()}; }

TEST(GameDescription, Options) {
  const GameDescription& d = game::description();
  ASSERT_EQ(d.options.size(), 4u);
  struct Expected {
    const char* key;
    const char* label;
    std::vector<std::string> choices;
    uint64_t default_index;
    std::array<uint8_t, 2> flags;
  };
  const Expected expected[] = {
      {"hor_plus", "Field of view", {"90 degrees", "95 degrees", "100 degrees", "105 degrees", "Full height"}, 2, {0, 0}},
      {"hud_size", "HUD size", {"Original", "75%", "100%", "125%", "150%"}, 2, {0, 1}},
      {"left_stick", "Left stick", {"Light push walks", "Original"}, 0, {0, 0}},
      {"resolution",
       "Resolution",
       {"Screen", "1280 x 720", "1600 x 900", "1920 x 1080", "2560 x 1440", "3840 x 2160", "1024 x 768", "1280 x 960",
        "1600 x 1200"},
       0,
       {0, 0}},
  };
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(d.options[i].key, expected[i].key);
    EXPECT_EQ(d.options[i].label, expected[i].label);
    EXPECT_EQ(texts(d.options[i].choices), expected[i].choices) << expected[i].key;
    EXPECT_EQ(d.options[i].default_index, expected[i].default_index) << expected[i].key;
    EXPECT_EQ(d.options[i].flags, expected[i].flags) << expected[i].key;
  }
}

TEST(GameDescription, CommandLineModulesAndTexts) {
  const GameDescription& d = game::description();
  EXPECT_EQ(d.command_line,
            "vorn2.exe +set r_mode -1 +set r_customwidth {desktop-width} +set r_customheight {desktop-height} +set "
            "com_maxfps 0 +set in_mouse -1 +set in_joystick 1 +exec vorn2-kesh-pad.cfg");
  ASSERT_EQ(d.modules.size(), 3u);
  EXPECT_EQ(d.modules[0].file, "vorn2.exe");
  EXPECT_EQ(d.modules[0].label, "patch 1.02");
  EXPECT_EQ(d.modules[0].base, 0x400000u);
  EXPECT_EQ(d.modules[1].file, "vorn/gamex86.dll");
  EXPECT_EQ(d.modules[1].label, "");
  EXPECT_EQ(d.modules[1].base, 0x11000000u);
  EXPECT_EQ(d.modules[2].file, "vorn/cgamex86.dll");
  EXPECT_EQ(d.modules[2].label, "");
  EXPECT_EQ(d.modules[2].base, 0x12000000u);
  EXPECT_EQ(d.title, "Ironhold: V.O.R.N. 2");
  EXPECT_EQ(d.short_name, "VORN2");
  ASSERT_EQ(d.registry_defaults.size(), 1u);
  EXPECT_EQ(d.registry_defaults[0].path, "SOFTWARE\\Talmor\\VORN2\\PATH");
  EXPECT_EQ(d.registry_defaults[0].value, "D:\\");
  EXPECT_TRUE(d.switches.empty() && d.renderers.empty() && d.languages.empty() && d.status_hooks.empty() &&
              d.music_track_sets.empty());
}

TEST(GameDescription, IconIsA64By64RgbaPicture) {
  const GameDescription& d = game::description();
  ASSERT_EQ(d.icon.size(), 16384u);
  // Corners transparent, centre opaque.
  EXPECT_EQ(d.icon[3], 0);
  EXPECT_EQ(d.icon[(32 * 64 + 32) * 4 + 3], 255);
}

TEST(GameDescription, LauncherStyleHasElevenPairs) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string style(game::description().launcher_style);
  for (size_t start = 0; start <= style.size();) {
    size_t end = style.find(';', start);
    if (end == std::string::npos) end = style.size();
    const std::string pair = style.substr(start, end - start);
    const size_t eq = pair.find('=');
    ASSERT_NE(eq, std::string::npos) << pair;
    pairs.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
    start = end + 1;
  }
  ASSERT_EQ(pairs.size(), 11u);
  EXPECT_EQ(pairs[0], (std::pair<std::string, std::string>{"style", "kesh"}));
  const char* names[] = {"background", "panel", "selected", "border", "text",
                         "value",      "good",  "bad",      "dim",    "warning"};
  for (size_t i = 1; i < 11; ++i) {
    EXPECT_EQ(pairs[i].first, names[i - 1]);
    EXPECT_EQ(pairs[i].second.size(), 6u) << pairs[i].first;
    EXPECT_EQ(pairs[i].second.find_first_not_of("0123456789abcdef"), std::string::npos) << pairs[i].first;
  }
  EXPECT_EQ(pairs[1].second, "241c18");
  EXPECT_EQ(pairs[10].second, "ffd870");
}

// The build's check: no address in two module lists.
TEST(GameDispatch, NoAddressTwice) {
  const recomp::MergedDispatch& merged = game::merged_dispatch();
  for (uint64_t address : merged.duplicates) ADD_FAILURE() << "two module natives at 0x" << std::hex << address;
  std::printf("dispatch: %zu entries\n", merged.entries.size());
  EXPECT_EQ(game::description().dispatch.size(), merged.entries.size());
}

// Every override stands at its address, over whatever module native was there.
TEST(GameDispatch, TheOverridesTakeTheirAddresses) {
  const recomp::DispatchMap map = recomp::build_dispatch_map(game::merged_dispatch().entries);
  const std::span<const recomp::DispatchEntry> overrides = recomp::overrides::game_overrides();
  ASSERT_EQ(overrides.size(), 8u);
  for (const recomp::DispatchEntry& o : overrides)
    EXPECT_EQ(map.find(static_cast<uint32_t>(o.address)), o.fn) << std::hex << o.address;
}

struct Stopped {
  std::string message;
};
[[noreturn]] void throwing_stop(const std::string& message, const std::source_location&) { throw Stopped{message}; }

// The description on a real image placed where the engine goes: its entry point runs the C
// runtime's start-up, which asks for the command line through the engine's own import slot.
TEST(GameDescription, TheExeStartsThroughTheRuntimesStartUpAtItsEntryPoint) {
  GameDescription d = game::description();
  const recomp::ModuleSpec exe[] = {{"fixture.exe", "", "", 0x400000}};
  d.modules = exe;
  std::string message;
  std::thread thread([&] {
    const recomp::StopHandler previous = recomp::set_stop_handler(&throwing_stop);
    try {
      recomp::run_game(d, RECOMP_FIXTURE_DIR, {}, {}, "fixture.exe");
    } catch (const Stopped& stopped) {
      message = stopped.message;
    }
    recomp::set_stop_handler(previous);
  });
  thread.join();
  EXPECT_EQ(message, "vorn2.exe doesn't import kernel32.dll!GetCommandLineA");
}

}  // namespace
