#include "runtime/src/host/hotkeys/hotkeys.h"

#include <gtest/gtest.h>

#include <vector>

namespace recomp {
namespace {

using Codes = std::vector<HotkeyCode>;
const Codes kDefaults = {kKeyF10, kKeyF11, kKeyF8};

TEST(Hotkeys, DefaultsUntilExactlyThreeAreStored) {
  hotkey_set({});
  EXPECT_EQ(hotkey_get(), kDefaults);
  EXPECT_EQ(hotkey_settings_lines(HOTKEY_DEFINITIONS, hotkey_get()),
            "hotkey.stats=F10\nhotkey.fullscreen=F11\nhotkey.hud_size=F8\n");
  hotkey_set({1, 2});
  EXPECT_EQ(hotkey_get(), kDefaults);
  hotkey_set({1, 2, 3});
  EXPECT_EQ(hotkey_get(), (Codes{1, 2, 3}));
  EXPECT_EQ(hotkey_settings_lines({}, hotkey_get()), "");
}

struct LineCase {
  const char* key;
  const char* value;
  bool taken;
  Codes after;  // over the defaults
};

TEST(Hotkeys, SettingLinesOverTheDefaults) {
  const HotkeyCode pad_start = kHotkeyPadBit + 6;
  const LineCase cases[] = {
      {"hotkey.stats", "F11", true, {kKeyF11, kKeyF10, kKeyF8}},  // swap
      {"hotkey.stats", "F10", true, kDefaults},
      {"hotkey.hud_size", "none", true, {kKeyF10, kKeyF11, 0}},
      {"hotkey.hud_size", "NONE", true, {kKeyF10, kKeyF11, 0}},
      {"hotkey.hud_size", " None ", true, {kKeyF10, kKeyF11, 0}},
      {"hotkey.stats", "", true, {0, kKeyF11, kKeyF8}},
      {"hotkey.fullscreen", "pad:start", true, {kKeyF10, pad_start, kKeyF8}},
      {"hotkey.fullscreen", "pad:D-PAD UP", true, {kKeyF10, kHotkeyPadBit + 11, kKeyF8}},
      {"hotkey.fullscreen", "Pad:Start", true, kDefaults},
      {"hotkey.fullscreen", "pad:", true, kDefaults},
      {"hotkey.hud_size", "f10", true, {kKeyF8, kKeyF11, kKeyF10}},
      {"hotkey.hud_size", "F+10", true, {kKeyF8, kKeyF11, kKeyF10}},
      {"hotkey.hud_size", "F1", true, {kKeyF10, kKeyF11, kKeyF1}},
      {"hotkey.hud_size", "F0", true, kDefaults},
      {"hotkey.hud_size", "F13", true, kDefaults},
      {"hotkey.hud_size", "F-1", true, kDefaults},
      {"hotkey.hud_size", "F", true, {kKeyF10, kKeyF11, 'f'}},
      {"hotkey.hud_size", "0x1b", true, {kKeyF10, kKeyF11, 0x1b}},
      {"hotkey.hud_size", "0x+1B", true, {kKeyF10, kKeyF11, 0x1b}},
      {"hotkey.hud_size", "0x0", true, kDefaults},
      {"hotkey.hud_size", "0x", true, kDefaults},
      {"hotkey.hud_size", "0X1B", true, kDefaults},
      {"hotkey.hud_size", "0x100000000", true, kDefaults},
      {"hotkey.hud_size", "a", true, {kKeyF10, kKeyF11, 'a'}},
      {"hotkey.hud_size", "A", true, {kKeyF10, kKeyF11, 'a'}},
      {"hotkey.hud_size", "7", true, {kKeyF10, kKeyF11, '7'}},
      {"hotkey.hud_size", "ab", true, kDefaults},
      {"hotkey.hud_size", "%", true, kDefaults},
      {"hotkey.hud_size", "\xC3\xA9", true, kDefaults},
      {"hotkey.foo", "F1", true, kDefaults},
      {"hotkey.Stats", "F1", true, kDefaults},
      {"hotkey.", "F1", true, kDefaults},
      {"hotkeys", "F1", false, kDefaults},
      {"hotke", "F1", false, kDefaults},
  };
  for (const LineCase& c : cases) {
    hotkey_set({});
    EXPECT_EQ(parse_hotkey_setting(c.key, c.value), c.taken) << c.key << "=" << c.value;
    EXPECT_EQ(hotkey_get(), c.after) << c.key << "=" << c.value;
  }
}

TEST(Hotkeys, UnbindingNeverSwaps) {
  hotkey_set({});
  ASSERT_TRUE(parse_hotkey_setting("hotkey.stats", "none"));
  ASSERT_TRUE(parse_hotkey_setting("hotkey.fullscreen", "none"));
  EXPECT_EQ(hotkey_get(), (Codes{0, 0, kKeyF8}));
}

TEST(Hotkeys, EveryCodeClassReadsBackThroughTheGrammar) {
  const HotkeyCode codes[] = {0,       kKeyF1, kKeyF12, kHotkeyPadBit + 0, kHotkeyPadBit + 20, kHotkeyPadBit + 21,
                              '0',     '9',    'a',     'z',               0x1b,               0x4000004F,
                              0xFFFFFFFFu};
  for (HotkeyCode code : codes) {
    hotkey_set({});
    const std::string text = hotkey_setting_text(code);
    ASSERT_TRUE(parse_hotkey_setting("hotkey.hud_size", text));
    EXPECT_EQ(hotkey_get()[2], code) << text;
  }
  // Upper-case letters come back lower-case.
  hotkey_set({});
  ASSERT_TRUE(parse_hotkey_setting("hotkey.hud_size", hotkey_setting_text('Q')));
  EXPECT_EQ(hotkey_get()[2], HotkeyCode{'q'});
}

TEST(Hotkeys, SettingTextsAndLabels) {
  EXPECT_EQ(hotkey_setting_text(0), "none");
  EXPECT_EQ(hotkey_display_name(0), "None");
  EXPECT_EQ(hotkey_setting_text(kHotkeyPadBit + 6), "pad:Start");
  EXPECT_EQ(hotkey_display_name(kHotkeyPadBit + 9), "Pad LB");
  EXPECT_EQ(hotkey_setting_text('a'), "A");
  EXPECT_EQ(hotkey_display_name(kKeyF10), "F10");
  EXPECT_EQ(hotkey_setting_text(kHotkeyPadBit + 21), "0x80000015");
  EXPECT_EQ(hotkey_setting_text(27), "0x1b");
}

// The test program has libSDL3.so.0 beside it.
TEST(Hotkeys, KeyNamesComeFromSdl) { EXPECT_EQ(hotkey_display_name(0x1b), "Escape"); }

}  // namespace
}  // namespace recomp
