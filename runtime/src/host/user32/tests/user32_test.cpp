#include "runtime/src/host/user32/user32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/src/host/mod/import_table.h"
#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

using testing::TestGuest;

struct Answer {
  uint32_t eax;
  uint32_t popped;  // argument bytes removed besides the return address
};

// Runs a handler on the guest stack with the given argument words.
Answer run(TestGuest& g, GuestApiHandler h, const std::vector<uint32_t>& args) {
  for (auto it = args.rbegin(); it != args.rend(); ++it) push(g.c, *it);
  push(g.c, 0xEFFFFFF0u);
  const uint32_t before = g.c.esp;
  h(g.c);
  const uint32_t popped = g.c.esp - before - 4;
  g.c.esp = before + 4 + static_cast<uint32_t>(4 * args.size());
  return {g.c.eax, popped};
}

Answer run(TestGuest& g, const char* dll, const char* name, const std::vector<uint32_t>& args) {
  GuestApiHandler h = resolve_import(dll, name);
  if (!h) {
    ADD_FAILURE() << dll << "!" << name << " has no handler";
    return {};
  }
  return run(g, h, args);
}

TEST(User32, ConstantAnswersAndPops) {
  struct Case {
    const char* dll;
    const char* name;
    uint32_t words;
    uint32_t eax;
  };
  const Case cases[] = {
      {"user32.dll", "RegisterWindowMessageA", 1, 0xC000}, {"user32.dll", "GetDesktopWindow", 0, 16},
      {"user32.dll", "LoadCursorA", 2, 16},                {"user32.dll", "LoadIconA", 2, 20},
      {"user32.dll", "GetDC", 1, 32},                      {"user32.dll", "GetWindowDC", 1, 32},
      {"user32.dll", "GetMenu", 1, 64},                    {"user32.dll", "LoadMenuA", 2, 64},
      {"user32.dll", "LoadAcceleratorsA", 2, 68},          {"user32.dll", "AdjustWindowRect", 3, 1},
      {"user32.dll", "FillRect", 3, 1},                    {"user32.dll", "InvalidateRect", 3, 1},
      {"user32.dll", "ChangeDisplaySettingsA", 2, 0},      {"user32.dll", "EnableWindow", 2, 0},
      {"user32.dll", "FindWindowA", 2, 0},                 {"user32.dll", "GetWindowLongA", 2, 0},
      {"user32.dll", "SetClipboardData", 2, 0},            {"user32.dll", "GetClipboardData", 1, 0},
      {"user32.dll", "IsIconic", 1, 0},                    {"user32.dll", "OpenClipboard", 1, 0},
      {"user32.dll", "SetCursor", 1, 0},                   {"user32.dll", "TranslateMessage", 1, 0},
      {"user32.dll", "ClientToScreen", 2, 1},              {"user32.dll", "EndPaint", 2, 1},
      {"user32.dll", "ReleaseDC", 2, 1},                   {"user32.dll", "SetMenu", 2, 1},
      {"user32.dll", "SetWindowTextA", 2, 1},              {"user32.dll", "UnregisterHotKey", 2, 1},
      {"user32.dll", "EnableMenuItem", 3, 0},              {"user32.dll", "SetClassLongA", 3, 0},
      {"user32.dll", "SetWindowLongA", 3, 0},              {"user32.dll", "TranslateAcceleratorA", 3, 0},
      {"user32.dll", "EmptyClipboard", 0, 0},              {"user32.dll", "RegisterHotKey", 4, 1},
      {"user32.dll", "SetMenuItemInfoA", 4, 1},            {"user32.dll", "ClipCursor", 1, 1},
      {"user32.dll", "CloseWindow", 1, 1},                 {"user32.dll", "DestroyMenu", 1, 1},
      {"user32.dll", "SetForegroundWindow", 1, 1},         {"user32.dll", "CloseClipboard", 0, 1},
      {"user32.dll", "ReleaseCapture", 0, 1},              {"user32.dll", "SetWindowPos", 7, 1},
      {"user32.dll", "CheckMenuRadioItem", 5, 1},          {"user32.dll", "GetSystemMetrics", 1, 640},
      {"user32.dll", "SetTimer", 4, 1},                    {"user32.dll", "CallWindowProcA", 5, 0},
      {"gdi32.dll", "GetStockObject", 1, 40},              {"gdi32.dll", "SelectObject", 2, 40},
      {"gdi32.dll", "CreateFontA", 14, 48},                {"gdi32.dll", "CreateSolidBrush", 1, 44},
      {"gdi32.dll", "CreatePalette", 1, 52},               {"gdi32.dll", "SelectPalette", 3, 52},
      {"gdi32.dll", "CreateCompatibleDC", 1, 36},          {"gdi32.dll", "SetBkMode", 2, 1},
      {"gdi32.dll", "SetBkColor", 2, 0},                   {"gdi32.dll", "SetTextAlign", 2, 0},
      {"gdi32.dll", "SetTextColor", 2, 0},                 {"gdi32.dll", "RealizePalette", 1, 0},
      {"gdi32.dll", "DeleteDC", 1, 1},                     {"gdi32.dll", "DeleteObject", 1, 1},
      {"gdi32.dll", "GetSystemPaletteEntries", 4, 0},      {"gdi32.dll", "SetDIBColorTable", 4, 0},
      {"gdi32.dll", "TextOutA", 5, 1},                     {"gdi32.dll", "StretchBlt", 11, 1},
      {"gdi32.dll", "BitBlt", 9, 1},
  };
  TestGuest g;
  for (const Case& k : cases) {
    const Answer a = run(g, k.dll, k.name, std::vector<uint32_t>(k.words, 0));
    EXPECT_EQ(a.eax, k.eax) << k.name;
    EXPECT_EQ(a.popped, 4 * k.words) << k.name;
  }
}

TEST(User32, NameTablesAreExact) {
  const char* unserved[] = {"getdc", "GetDCEx", "MessageBoxW", "CreateWindowExW", ""};
  for (const char* name : unserved) EXPECT_EQ(resolve_user32(name), nullptr) << name;
  EXPECT_EQ(resolve_gdi32("SwapBuffers"), nullptr);  // a GL name, served elsewhere
}

TEST(User32, SmallAnswersWithArguments) {
  TestGuest g;
  EXPECT_EQ(run(g, "user32.dll", "GetSystemMetrics", {1}).eax, 480u);
  EXPECT_EQ(run(g, "user32.dll", "GetSystemMetrics", {2}).eax, 0u);
  EXPECT_EQ(run(g, "user32.dll", "SetTimer", {0, 9, 0, 0}).eax, 9u);
  for (auto [index, expected] : {std::pair{12u, 16u}, {14u, 1u}, {13u, 0u}})
    EXPECT_EQ(run(g, "gdi32.dll", "GetDeviceCaps", {0, index}).eax, expected);

  const uint32_t h = run(g, "user32.dll", "LoadBitmapA", {0, 0}).eax;
  EXPECT_EQ(h, 0x104u);  // a counted handle, not a fixed one
  EXPECT_EQ(run(g, "user32.dll", "LoadBitmapA", {0, 0}).eax, h + 4);

  const uint32_t rect = g.alloc(16);
  run(g, "user32.dll", "SetRect", {rect, 1, 2, 3, 4});
  EXPECT_EQ(r32(g.c, rect + 12), 4u);
  run(g, "user32.dll", "GetWindowRect", {0, rect});
  EXPECT_EQ(r32(g.c, rect + 8), 640u);
  EXPECT_EQ(r32(g.c, rect + 12), 480u);

  const uint32_t text = g.alloc(4);
  g.text(text, "abc");
  EXPECT_EQ(run(g, "user32.dll", "GetWindowTextA", {0, text, 0}).eax, 0u);
  EXPECT_EQ(r8(g.c, text), 'a');  // no room: nothing written
  run(g, "user32.dll", "GetWindowTextA", {0, text, 4});
  EXPECT_EQ(r8(g.c, text), 0u);

  const uint32_t paint = g.alloc(80);
  for (uint32_t k = 0; k < 80; ++k) w8(g.c, paint + k, 0xAA);
  EXPECT_EQ(run(g, "user32.dll", "BeginPaint", {0, paint}).eax, 32u);
  EXPECT_EQ(r32(g.c, paint + 60), 0u);
  EXPECT_EQ(r8(g.c, paint + 64), 0xAAu);
}

struct FakeVideo {
  bool present = true;
  uint32_t held = 1;
  bool relative = false;
  int switches = 0;
};
FakeVideo* fake = nullptr;

TEST(User32, SetCursorPosClampsAndTurnsOnRelativeMouseWhileAButtonIsHeld) {
  TestGuest g;
  FakeVideo v;
  fake = &v;
  g.runtime.host.video_present = [](const RuntimeState&) { return fake->present; };
  g.runtime.host.held_mouse_buttons = [](const RuntimeState&) { return fake->held; };
  g.runtime.host.relative_mouse = [](const RuntimeState&) { return fake->relative; };
  g.runtime.host.enable_relative_mouse = [](CpuContext&) {
    ++fake->switches;
    fake->relative = true;
  };
  EXPECT_EQ(run(g, "user32.dll", "SetCursorPos", {static_cast<uint32_t>(-5), 700}).eax, 1u);
  EXPECT_EQ(g.runtime.cursor.x, 639u);
  EXPECT_EQ(g.runtime.cursor.y, 479u);
  run(g, "user32.dll", "SetCursorPos", {10, 20});
  EXPECT_EQ(v.switches, 1);  // already relative the second time

  v.relative = false;
  v.held = 0;
  run(g, "user32.dll", "SetCursorPos", {10, 20});
  v.held = 1;
  v.present = false;
  run(g, "user32.dll", "SetCursorPos", {10, 20});
  EXPECT_EQ(v.switches, 1);

  const uint32_t point = g.alloc(8);
  run(g, "user32.dll", "GetCursorPos", {point});
  EXPECT_EQ(r32(g.c, point), 10u);
  EXPECT_EQ(r32(g.c, point + 4), 20u);
}

TEST(User32, ShowCursorCountsBothWays) {
  TestGuest g;
  const int32_t start = cursor_display_count();  // process-wide
  EXPECT_EQ(static_cast<int32_t>(run(g, "user32.dll", "ShowCursor", {0}).eax), start - 1);
  EXPECT_EQ(static_cast<int32_t>(run(g, "user32.dll", "ShowCursor", {0}).eax), start - 2);
  EXPECT_EQ(static_cast<int32_t>(run(g, "user32.dll", "ShowCursor", {7}).eax), start - 1);
}

TEST(User32, SystemParametersInfo) {
  TestGuest g;
  const uint32_t data = g.alloc(16);
  struct Case {
    uint32_t action;
    std::vector<uint32_t> words;
  };
  const Case cases[] = {{112, {10, 0xAAAAAAAA}}, {3, {6, 10, 1, 0xAAAAAAAA}}, {47, {0, 0xAAAAAAAA}}};
  for (const Case& k : cases) {
    for (uint32_t i = 0; i < 16; i += 4) w32(g.c, data + i, 0xAAAAAAAA);
    EXPECT_EQ(run(g, "user32.dll", "SystemParametersInfoA", {k.action, 0, data, 0}).eax, 1u);
    for (size_t i = 0; i < k.words.size(); ++i) EXPECT_EQ(r32(g.c, data + 4 * i), k.words[i]) << k.action;
  }
  w32(g.c, 0, 0x12345678);
  EXPECT_EQ(run(g, "user32.dll", "SystemParametersInfoA", {112, 0, 0, 0}).eax, 1u);
  EXPECT_EQ(r32(g.c, 0), 0x12345678u);
}

TEST(User32, EnumDisplaySettingsOffersOneMode) {
  TestGuest g;
  const uint32_t mode = g.alloc(160);
  for (uint32_t number : {0u, 0xFFFFFFFFu}) {
    for (uint32_t k = 0; k < 160; ++k) w8(g.c, mode + k, 0xAA);
    EXPECT_EQ(run(g, "user32.dll", "EnumDisplaySettingsA", {0, number, mode}).eax, 1u);
    EXPECT_EQ(r16(g.c, mode + 36), 156u);
    EXPECT_EQ(r32(g.c, mode + 40), 0x1C0000u);
    EXPECT_EQ(r32(g.c, mode + 104), 32u);
    EXPECT_EQ(r32(g.c, mode + 108), 640u);
    EXPECT_EQ(r32(g.c, mode + 112), 480u);
    EXPECT_EQ(r32(g.c, mode + 120), 60u);
    EXPECT_EQ(r32(g.c, mode + 0), 0u);
    EXPECT_EQ(r32(g.c, mode + 152), 0u);
    EXPECT_EQ(r8(g.c, mode + 156), 0xAAu);
  }
  w32(g.c, mode, 0x55);
  EXPECT_EQ(run(g, "user32.dll", "EnumDisplaySettingsA", {0, 1, mode}).eax, 0u);
  EXPECT_EQ(r32(g.c, mode), 0x55u);
}

TEST(User32, OemKeyScanTable) {
  const std::pair<char, uint32_t> cases[] = {{'Q', 0x20010}, {'q', 16},  {'!', 0xFFFFFFFF}, {' ', 57},
                                             {'`', 41},      {'\\', 43}, {'/', 53},        {'1', 2},
                                             {'=', 13},      {'A', 0x2001E}, {'\xE9', 0xFFFFFFFF}};
  TestGuest g;
  for (auto [ch, code] : cases) {
    EXPECT_EQ(oem_key_scan(static_cast<uint8_t>(ch)), code) << ch;
  }
  // Only the low byte of the argument counts.
  EXPECT_EQ(run(g, "user32.dll", "OemKeyScan", {0xFF00 | 'q'}).eax, 16u);
}

TEST(User32, MessageBoxPrintsControlCharactersEscaped) {
  TestGuest g;
  const uint32_t caption = g.alloc(16), text = g.alloc(32);
  g.text(caption, "Err\xE9");
  g.text(text, "a\tb\nc\x1b[2J\x9b");
  const std::string out = testing::capture_stdout([&] {
    EXPECT_EQ(run(g, "user32.dll", "MessageBoxA", {0, text, caption, 0}).eax, 1u);
  });
  EXPECT_EQ(out, "message box: Err\xC3\xA9: a\tb\nc\\x1b[2J\\x9b\n");
}

}  // namespace
}  // namespace recomp
