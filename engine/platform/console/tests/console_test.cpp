// The system console: text output into its buffer, typed lines handed to the event reader, its
// visibility levels and window procedure, and the fatal-error path.
#include "engine/platform/console/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/platform/events/events.h"
#include "engine/platform/testing/windows.h"
#include "engine/testing/engine_guest.h"
#include "engine/utilities/memory/memory.h"
#include "modules/crt/api.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kWindow = 0x7001, kBuffer = 0x7002, kInputLine = 0x7003;
constexpr uint32_t kDefaultAnswer = 0x55;

class Console : public ::testing::Test {
 protected:
  Console() : imports(g), pump(imports) {
    // Over the fixture's stand-ins at these addresses, if it has any.
    g.install(console_entries());
    imports.put(import_slot::kSendMessage, "SendMessageA", 4, [this](CpuContext& c) {
      if (arg(c, 2) == win::kReplaceSelection) replaced.push_back(g.text_at(arg(c, 4)));
      return 0u;
    });
    imports.put(import_slot::kCreateWindowEx, "CreateWindowExA", 12, [this](CpuContext&) { return next_window++; });
    imports.put(import_slot::kSetWindowText, "SetWindowTextA", 2, [this](CpuContext& c) {
      window_texts.push_back(g.text_at(arg(c, 2)));
      return 1u;
    });
    imports.put(import_slot::kDestroyWindow, "DestroyWindow", 1);
    imports.put(import_slot::kShowWindow, "ShowWindow", 2);
    imports.put(import_slot::kTimeEndPeriod, "timeEndPeriod", 1);
    imports.put(import_slot::kPostQuitMessage, "PostQuitMessage", 1);
    imports.put(import_slot::kSetFocus, "SetFocus", 1);
    imports.put(import_slot::kCallWindowProc, "CallWindowProcA", 5);
    imports.put(import_slot::kOutputDebugString, "OutputDebugStringA", 1);
    imports.put(import_slot::kDefWindowProc, "DefWindowProcA", 4, kDefaultAnswer);
    imports.put(import_slot::kGetWindowText, "GetWindowTextA", 3, [this](CpuContext& c) {
      const std::string line = typed.empty() ? "" : typed.front();
      if (!typed.empty()) typed.erase(typed.begin());
      g.text(arg(c, 2), line.substr(0, arg(c, 3) - 1));
      return static_cast<uint32_t>(line.size());
    });
    stub_quit(g);
    g.stub_at(service::kShutdownInput, [this](CpuContext& c) {
      imports.calls.push_back({"ShutdownInput", {}});
      ret(c);
    });
    g.stub_at(service::kSetConsoleVariable, [this](CpuContext& c) {
      variable_sets.push_back(g.text_at(arg(c, 1)) + "=" + g.text_at(arg(c, 2)));
      ret(c);
    });
    g.stub_at(service::kCopyString, [this](CpuContext& c) {
      const std::string text = g.text_at(arg(c, 1));
      c.eax = recomp::call_c<uint32_t>(c, kAllocateGeneralMemory.address, static_cast<int32_t>(text.size() + 1));
      g.text(c.eax, text);
      ret(c);
    });
    g.text(kConsoleWindowVariableName, "console");
    g.text(kConsoleMinimisedValue, "2");
    g.text(kOneText, "1");
    g.text(kZeroText, "0");
  }

  // The handles CreateSystemConsole leaves.
  void open_console() {
    g.words(kConsoleWindow, {kWindow, kBuffer});
    g.words(kConsoleInputLine, {kInputLine});
    g.words(kConsoleLevel, {1});
  }
  uint32_t variable(int32_t integer) {
    const uint32_t v = g.alloc(ConsoleVariable::kSize);
    w32(g.c, v + ConsoleVariable::kInteger, static_cast<uint32_t>(integer));
    return v;
  }
  uint32_t console_procedure(uint32_t message, uint32_t wparam, uint32_t lparam = 0) {
    return g.call_std<uint32_t>(kSystemConsoleProcedure.address, kWindow, message, wparam, lparam);
  }
  uint32_t input_procedure(uint32_t message, uint32_t wparam, uint32_t lparam = 0) {
    return g.call_std<uint32_t>(kConsoleInputLineProcedure.address, kInputLine, message, wparam, lparam);
  }
  std::vector<uint32_t> sent(uint32_t message) {
    std::vector<uint32_t> out;
    for (const auto& args : imports.of("SendMessageA"))
      if (args[1] == message) out.push_back(args[0]);
    return out;
  }

  EngineGuest g;
  Imports imports;
  MessagePump pump;
  uint32_t next_window = 0x9001;
  std::vector<std::string> replaced, window_texts, typed, variable_sets;
};

TEST_F(Console, AppendedTextGetsWindowsLineEndsAndLosesEscapes) {
  struct Case {
    std::string text, shown;
  };
  const Case cases[] = {
      {"a\nb", "a\r\nb"},
      {"a\n\rb", "a\r\nb"},
      {"a\r\nb", "a\r\n\r\nb"},  // each carriage return and each lone line feed ends a line
      {"a\x1b"
       "1b\x1b\x1b"
       "c",
       "abc"},  // an escape takes the next character with it
      {"ab\x1b", "ab"},
  };
  for (const Case& k : cases) {
    replaced.clear();
    g.call_c(kAppendConsoleText.address, g.put_text(k.text));
    EXPECT_EQ(replaced, std::vector<std::string>{k.shown}) << k.text;
  }
}

TEST_F(Console, LongTextsAndAFullBuffer) {
  open_console();
  std::string text;
  for (int k = 0; k < 20000; ++k) text += static_cast<char>('a' + k % 26);
  g.call_c(kAppendConsoleText.address, g.put_text(text));
  ASSERT_EQ(replaced.size(), 1u);
  EXPECT_EQ(replaced[0], text.substr(20000 - 16383));
  EXPECT_EQ(g.word(kConsoleCharacterCount), 16383);
  EXPECT_TRUE(sent(win::kSetSelection).empty());

  // 16383 + 16383 still fits; one more character and the buffer holds only the new text.
  g.call_c(kAppendConsoleText.address, g.put_text(text));
  EXPECT_EQ(g.word(kConsoleCharacterCount), 32766);
  EXPECT_TRUE(sent(win::kSetSelection).empty());
  imports.calls.clear();
  g.call_c(kAppendConsoleText.address, g.put_text("xy"));
  EXPECT_EQ(g.word(kConsoleCharacterCount), 2);
  EXPECT_EQ(imports.of("SendMessageA"), (std::vector<std::vector<uint32_t>>{
                                            {kBuffer, win::kSetSelection, 0, 0xffffffff},
                                            {kBuffer, win::kLineScroll, 0, 0xffff},
                                            {kBuffer, win::kScrollCaret, 0, 0},
                                            {kBuffer, win::kReplaceSelection, 0, imports.of("SendMessageA")[3][3]},
                                        }));
}

TEST_F(Console, ShowSystemConsoleLevels) {
  struct Case {
    const char* name;
    bool window;
    int32_t level_before, level, quit_on_close;
    std::vector<std::vector<uint32_t>> shown;  // ShowWindow calls
    bool scrolled;
  };
  const Case cases[] = {
      {"same level: only the flag", true, 1, 1, 1, {}, false},
      {"hide", true, 1, 0, 0, {{kWindow, 0}}, false},
      {"show scrolls to the end", true, 0, 1, 0, {{kWindow, 1}}, true},
      {"minimise", true, 1, 2, 0, {{kWindow, 6}}, false},
      {"no window: level 3 recorded", false, 0, 3, 1, {}, false},
      {"no window: level 3 again", false, 3, 3, 0, {}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    imports.calls.clear();
    g.words(kConsoleWindow, {k.window ? kWindow : 0u, kBuffer});
    g.words(kConsoleLevel, {static_cast<uint32_t>(k.level_before), 7});
    g.call_c(kShowSystemConsole.address, k.level, k.quit_on_close);
    EXPECT_EQ(g.word(kConsoleLevel), k.level);
    EXPECT_EQ(g.word(kConsoleQuitOnClose), k.quit_on_close);
    EXPECT_EQ(imports.of("ShowWindow"), k.shown);
    EXPECT_EQ(sent(win::kLineScroll).size(), k.scrolled ? 1u : 0u);
  }

  // With a window, a level outside 0-2 is fatal.
  g.words(kConsoleWindow, {kWindow, kBuffer});
  g.words(kConsoleLevel, {0});
  pump.queue.push_back({0, MessagePump::kQuit, 0, 0, 0});
  const std::string out =
      recomp::testing::capture_stdout([&] { EXPECT_THROW(g.call_c(kShowSystemConsole.address, 3, 0), QuitCalled); });
  EXPECT_EQ(out, "engine error: no console level 3\n");
}

TEST_F(Console, TypedLinesWaitForOneHandOverAndAreCutToTheRoomLeft) {
  open_console();
  EXPECT_EQ(g.call_c<uint32_t>(kReadConsoleInput.address), 0u);
  typed = {"map one", ""};
  EXPECT_EQ(input_procedure(win::kChar, 13), 0u);
  EXPECT_EQ(input_procedure(win::kChar, 13), 0u);
  EXPECT_EQ(window_texts, (std::vector<std::string>{"", ""}));               // the line is emptied each time
  EXPECT_EQ(replaced, (std::vector<std::string>{"]map one\r\n", "]\r\n"}));  // echoed
  EXPECT_EQ(g.call_c<uint32_t>(kReadConsoleInput.address), kConsoleHandedText);
  EXPECT_EQ(g.text_at(kConsoleHandedText), "map one\n\n");
  EXPECT_EQ(g.call_c<uint32_t>(kReadConsoleInput.address), 0u);

  // 4 characters wait; a 600-character line gets the 503 that are left, then its line end.
  typed = {"abc", std::string(600, 'x'), "more"};
  input_procedure(win::kChar, 13);
  input_procedure(win::kChar, 13);
  EXPECT_EQ(g.text_at(kConsoleTypedText), "abc\n" + std::string(503, 'x') + "\n");
  input_procedure(win::kChar, 13);  // no room: only the line end
  EXPECT_EQ(g.text_at(kConsoleTypedText), "abc\n" + std::string(503, 'x') + "\n\n");

  // Other messages go to the line's own procedure; losing the focus to the console keeps it.
  g.words(kConsoleInputProcedure, {0x6660});
  EXPECT_EQ(input_procedure(win::kChar, 'a', 3), 0u);
  EXPECT_EQ(imports.of("CallWindowProcA"),
            (std::vector<std::vector<uint32_t>>{{0x6660, kInputLine, win::kChar, 'a', 3}}));
  EXPECT_EQ(input_procedure(win::kKillFocus, kWindow), 0u);
  EXPECT_EQ(imports.of("SetFocus"), std::vector<std::vector<uint32_t>>{{kInputLine}});
  input_procedure(win::kKillFocus, 0x1234);
  EXPECT_EQ(imports.of("CallWindowProcA").size(), 2u);
}

TEST_F(Console, ClosingTheConsole) {
  struct Case {
    const char* name;
    int32_t server_only, quit_on_close;
    std::vector<std::string> variables;
    size_t quit_posts, quit_lines;
  };
  const Case cases[] = {
      {"server only: the quit line", 1, 1, {}, 0, 1},
      {"after a fatal error: the quit message", 0, 1, {}, 1, 0},
      {"otherwise hidden", 0, 0, {"console=0"}, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    open_console();
    imports.calls.clear();
    variable_sets.clear();
    w32(g.c, kServerOnlyVariable, variable(k.server_only));
    g.words(kConsoleQuitOnClose, {static_cast<uint32_t>(k.quit_on_close)});
    const int32_t queued = g.word(kEventWriteCount);
    EXPECT_EQ(console_procedure(win::kClose, 0), 0u);
    EXPECT_EQ(variable_sets, k.variables);
    EXPECT_EQ(imports.of("PostQuitMessage").size(), k.quit_posts);
    EXPECT_EQ(static_cast<size_t>(g.word(kEventWriteCount) - queued), k.quit_lines);
    EXPECT_TRUE(imports.of("DefWindowProcA").empty());
  }
  const uint32_t line = kEventRing + SystemEvent::kSize * 0;
  EXPECT_EQ(g.word(line + SystemEvent::kType), event_type::kConsoleText);
  EXPECT_EQ(g.text_at(r32(g.c, line + SystemEvent::kData)), "quit");
  EXPECT_EQ(g.word(line + SystemEvent::kDataLength), 5);
  EXPECT_EQ(g.word(kConsoleLevel), 0);  // hidden by the last case
}

TEST_F(Console, ColoursOfTheBufferAndTheErrorBox) {
  open_console();
  g.words(kConsoleErrorBox, {0x7010});
  g.words(kConsoleBufferBrush, {0xB1, 0xB2});
  imports.put(import_slot::kSetBkColor, "SetBkColor", 2);
  imports.put(import_slot::kSetTextColor, "SetTextColor", 2);
  imports.put(import_slot::kInvalidateRect, "InvalidateRect", 3);
  EXPECT_EQ(console_procedure(win::kControlColorStatic, 0xDC, kBuffer), 0xB1u);
  EXPECT_EQ(console_procedure(win::kControlColorStatic, 0xDC, 0x7010), 0xB2u);
  EXPECT_EQ(console_procedure(win::kTimer, 1), kDefaultAnswer);  // the error text blinks
  EXPECT_EQ(console_procedure(win::kControlColorStatic, 0xDC, 0x7010), 0xB2u);
  EXPECT_EQ(console_procedure(win::kControlColorStatic, 0xDC, 0x7011), kDefaultAnswer);
  EXPECT_EQ(imports.of("SetTextColor"),
            (std::vector<std::vector<uint32_t>>{{0xDC, 0x80ffff}, {0xDC, 0x000000}, {0xDC, 0x0000ff}}));
  EXPECT_EQ(imports.of("InvalidateRect"), (std::vector<std::vector<uint32_t>>{{0x7010, 0, 0}}));
}

TEST_F(Console, CreationCentresAs600By450AndReplacesTheInputLineProcedure) {
  g.words(kInstanceHandle, {0x400000});
  imports.put(import_slot::kLoadIcon, "LoadIconA", 2, 0x11);
  imports.put(import_slot::kLoadCursor, "LoadCursorA", 2, 0x12);
  uint32_t procedure = 0;
  imports.put(import_slot::kRegisterClass, "RegisterClassA", 1, [&](CpuContext& c) {
    procedure = r32(c, arg(c, 1) + 4);
    return 0x10000u;  // only the low 16 bits count
  });
  imports.put(import_slot::kAdjustWindowRect, "AdjustWindowRect", 3, [](CpuContext& c) {
    const uint32_t r = arg(c, 1);
    w32(c, r, static_cast<uint32_t>(-3));
    w32(c, r + 4, static_cast<uint32_t>(-22));
    w32(c, r + 8, 543);
    w32(c, r + 12, 467);
    return 1u;
  });
  g.call_c(kCreateSystemConsole.address);  // not registered: nothing created
  EXPECT_TRUE(imports.of("CreateWindowExA").empty());

  imports.put(import_slot::kRegisterClass, "RegisterClassA", 1, [&](CpuContext& c) {
    procedure = r32(c, arg(c, 1) + 4);
    return 0xC001u;
  });
  imports.put(import_slot::kGetDesktopWindow, "GetDesktopWindow", 0, 0x21);
  imports.put(import_slot::kGetDc, "GetDC", 1, 0x22);
  imports.put(import_slot::kReleaseDc, "ReleaseDC", 2, 1);
  imports.put(import_slot::kGetDeviceCaps, "GetDeviceCaps", 2, [](CpuContext& c) {
    switch (arg(c, 2)) {
      case 8:
        return 640u;
      case 10:
        return 480u;
      default:
        return 96u;
    }
  });
  imports.put(import_slot::kMulDiv, "MulDiv", 3, 11);
  imports.put(import_slot::kCreateFont, "CreateFontA", 14, 0x31);
  imports.put(import_slot::kSetWindowLong, "SetWindowLongA", 3, 0);
  imports.put(import_slot::kUpdateWindow, "UpdateWindow", 1);
  imports.put(import_slot::kSetForegroundWindow, "SetForegroundWindow", 1);
  g.call_c(kCreateSystemConsole.address);
  EXPECT_EQ(procedure, kSystemConsoleProcedure.address);
  const auto windows = imports.of("CreateWindowExA");
  ASSERT_EQ(windows.size(), 6u);
  // x, y, width, height of the console: centred on 640 x 480 as if it were 600 x 450.
  EXPECT_EQ(std::vector<uint32_t>(windows[0].begin() + 4, windows[0].begin() + 8),
            (std::vector<uint32_t>{20, 15, 547, 490}));
  EXPECT_EQ(g.word(kConsoleWidth), 547);
  EXPECT_EQ(imports.of("CreateFontA")[0][0], static_cast<uint32_t>(-11));
  EXPECT_EQ(imports.of("SetWindowLongA"),
            (std::vector<std::vector<uint32_t>>{
                {0x9002, 0xfffffffc, static_cast<uint32_t>(kConsoleInputLineProcedure.address)}}));
  EXPECT_EQ(g.word(kConsoleWindow), 0x9001);
  EXPECT_EQ(g.word(kConsoleInputLine), 0x9002);
  EXPECT_EQ(g.word(kConsoleBuffer), 0x9006);
  EXPECT_EQ(g.word(kConsoleInputProcedure), 0);
  EXPECT_EQ(g.word(kConsoleLevel), 1);
  EXPECT_EQ(imports.of("SetFocus"), std::vector<std::vector<uint32_t>>{{0x9002}});
}

TEST_F(Console, AFatalErrorShowsTheConsoleAndWaitsForTheQuitMessage) {
  open_console();
  g.words(kConsoleFont, {0xF0});
  pump.queue.push_back({kWindow, win::kTimer, 1, 0, 0});
  pump.queue.push_back({0, MessagePump::kQuit, 0, 0, 0});
  const std::string out = recomp::testing::capture_stdout([&] {
    EXPECT_THROW(g.call_c(kShowSystemErrorAndExit.address, g.put_text("%s failed:\n%d\n"), g.put_text("load"), 7),
                 QuitCalled);
  });
  EXPECT_EQ(out, "engine error: load failed: 7\n");
  EXPECT_EQ(replaced, (std::vector<std::string>{"load failed:\r\n7\r\n", "\r\n"}));
  const auto boxes = imports.of("CreateWindowExA");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0][1], kStaticClassName);
  EXPECT_EQ(boxes[0][8], kWindow);  // the console's child
  EXPECT_EQ(boxes[0][9], console_id::kErrorBox);
  EXPECT_EQ(g.word(kConsoleErrorBox), 0x9001);
  EXPECT_EQ(window_texts, std::vector<std::string>{"load failed:\n7\n"});
  EXPECT_EQ(imports.of("DestroyWindow"), std::vector<std::vector<uint32_t>>{{kInputLine}});
  EXPECT_EQ(g.word(kConsoleInputLine), 0);
  EXPECT_EQ(g.word(kConsoleLevel), 1);
  EXPECT_EQ(g.word(kConsoleQuitOnClose), 1);
  EXPECT_EQ(imports.of("timeEndPeriod"), std::vector<std::vector<uint32_t>>{{1}});
  // Input stops before the loop, which only pumps messages until the quit message.
  const std::vector<std::string> names = imports.names();
  const auto shutdown = std::find(names.begin(), names.end(), "ShutdownInput");
  ASSERT_NE(shutdown, names.end());
  EXPECT_EQ(std::vector<std::string>(shutdown, names.end()),
            (std::vector<std::string>{"ShutdownInput", "GetMessageA", "TranslateMessage", "DispatchMessageA",
                                      "GetMessageA"}));

  // A second fatal error: the box keeps its first text, the stored text is the new one (cut).
  imports.calls.clear();
  window_texts.clear();
  pump.queue.push_back({0, MessagePump::kQuit, 0, 0, 0});
  const std::string second(100, 'e');
  recomp::testing::capture_stdout(
      [&] { EXPECT_THROW(g.call_c(kShowSystemErrorAndExit.address, g.put_text(second)), QuitCalled); });
  EXPECT_TRUE(imports.of("CreateWindowExA").empty());
  EXPECT_TRUE(window_texts.empty());
  EXPECT_EQ(g.text_at(kConsoleErrorText), std::string(79, 'e'));
}

TEST_F(Console, AFatalMessageIsCutTo4095Characters) {
  pump.queue.push_back({0, MessagePump::kQuit, 0, 0, 0});
  const std::string long_text(5000, 'z');
  const std::string out = recomp::testing::capture_stdout([&] {
    EXPECT_THROW(g.call_c(kShowSystemErrorAndExit.address, g.put_text("%s"), g.put_text(long_text)), QuitCalled);
  });
  ASSERT_FALSE(replaced.empty());
  EXPECT_EQ(replaced[0], std::string(4095, 'z'));
  EXPECT_EQ(out, "engine error: " + std::string(4095, 'z') + "\n");
}

TEST_F(Console, DebuggerTextAndConsolePrintsReachTheirTargets) {
  const uint32_t text = g.put_text("line\n");
  g.call_c(kSendTextToDebugger.address, text);
  EXPECT_EQ(imports.of("OutputDebugStringA"), std::vector<std::vector<uint32_t>>{{text}});
  g.call_c(kPrintToSystemConsole.address, text);
  EXPECT_EQ(replaced, std::vector<std::string>{"line\r\n"});
}

TEST_F(Console, DestroyingTheConsole) {
  imports.put(import_slot::kConsoleWindowRelease, "user32 slot 0x4d521c", 1);
  g.call_c(kDestroySystemConsole.address);
  EXPECT_TRUE(imports.calls.empty());
  open_console();
  g.call_c(kDestroySystemConsole.address);
  EXPECT_EQ(imports.names(), (std::vector<std::string>{"ShowWindow", "user32 slot 0x4d521c", "DestroyWindow"}));
  EXPECT_EQ(g.word(kConsoleWindow), 0);
  EXPECT_EQ(g.word(kConsoleBuffer), static_cast<int32_t>(kBuffer));
}

}  // namespace
}  // namespace recomp::engine::testing
