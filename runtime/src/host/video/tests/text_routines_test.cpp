#include "runtime/src/host/video/text_routines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/src/host/video/message_box_with.h"
#include "runtime/src/sys/hex.h"

namespace recomp {
namespace {

TEST(TextRoutines, LowerHexAndPrintableAscii) {
  std::string hex = "x";
  const uint8_t bytes[] = {0x0A, 0xFF};
  append_lower_hex(bytes, hex);
  EXPECT_EQ(hex, "x0aff");

  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& row : {Case{"Caf\xC3\xA9!", "Caf?!"}, {"a\xF0\x9F\x98\x80z", "a?z"}, {"tab\there~", "tab?here~"},
                          {"bad \xFF byte", "bad ? byte"}}) {
    std::string out;
    printable_ascii(row.in, out);
    EXPECT_EQ(out, row.out) << row.in;
  }
}

TEST(TextRoutines, HotkeyLinesAppendTheSettingsFileForms) {
  std::string out = "[keys]\n";
  const HotkeyCode bindings[] = {0, kHotkeyPadBit + 12, 'q'};
  format_hotkey_lines(bindings, out);
  EXPECT_EQ(out, "[keys]\nhotkey.stats=none\nhotkey.fullscreen=pad:D-pad down\nhotkey.hud_size=Q\n");

  out.clear();
  const HotkeyCode more[] = {kKeyF12, 0x1B};
  format_hotkey_lines(more, out);
  EXPECT_EQ(out, "hotkey.stats=F12\nhotkey.fullscreen=0x1b\n");
}

// The box that would have been shown.
struct Shown {
  int calls = 0;
  SDL_MessageBoxFlags flags = 0;
  std::string title, message;
  SDL_Window* parent = reinterpret_cast<SDL_Window*>(1);
} g_shown;

bool record_box(SDL_MessageBoxFlags flags, const char* title, const char* message, SDL_Window* parent) {
  g_shown = {g_shown.calls + 1, flags, title, message, parent};
  return true;
}

std::optional<SdlLookup> recording_sdl() {
  return SdlLookup([](const char* name) -> void* {
    return std::string_view(name) == "SDL_ShowSimpleMessageBox" ? reinterpret_cast<void*>(&record_box) : nullptr;
  });
}

TEST(MessageBox, ShownOnlyWhenSomeoneCanCloseIt) {
  struct Case {
    const char* headless;
    const char* script;
    bool sdl;
    bool shown;
  };
  for (const Case& row : {Case{nullptr, nullptr, true, true}, {nullptr, " \t", true, true}, {"", nullptr, true, false},
                          {nullptr, "quit", true, false}, {nullptr, nullptr, false, false}}) {
    row.headless ? setenv("RECOMP_HEADLESS", row.headless, 1) : unsetenv("RECOMP_HEADLESS");
    row.script ? setenv("RECOMP_SCRIPT", row.script, 1) : unsetenv("RECOMP_SCRIPT");
    g_shown = {};
    ::testing::internal::CaptureStderr();
    show_message_box_with("Title", "It broke", [&] { return row.sdl ? recording_sdl() : std::nullopt; });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "It broke\n");
    EXPECT_EQ(g_shown.calls, row.shown ? 1 : 0);
    if (row.shown) {
      EXPECT_EQ(g_shown.flags, 0x10u);
      EXPECT_EQ(g_shown.title, "Title");
      EXPECT_EQ(g_shown.message, "It broke");
      EXPECT_EQ(g_shown.parent, nullptr);
    }
  }
  unsetenv("RECOMP_HEADLESS");
  unsetenv("RECOMP_SCRIPT");
}

}  // namespace
}  // namespace recomp
