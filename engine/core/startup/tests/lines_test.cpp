// The start-up lines and the debugging commands, each called at its engine address.
#include "engine/core/startup/init.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/variables/console_variable.h"
#include "engine/globals.h"
#include "engine/platform/startup/tests/startup_guest.h"
#include "engine/utilities/message/message.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kSplitAt = 0x42d510;
constexpr uint32_t kFindSafeStartAt = 0x42d560;
constexpr uint32_t kApplySettingsAt = 0x42d5e0;
constexpr uint32_t kAppendCommandsAt = 0x42d6d0;
constexpr uint32_t kErrorTestAt = 0x42e5a0;
constexpr uint32_t kFreezeAt = 0x42e5d0;
constexpr uint32_t kFaultTestAt = 0x42e640;
constexpr uint32_t kInitCommandBufferAt = 0x42c440;
constexpr uint32_t kTokenizeAt = 0x42cc30;
constexpr uint32_t kFindVariableAt = 0x42ed20;

class LinesGuest : public StartupGuest {
 public:
  LinesGuest() { call_c(kInitCommandBufferAt); }

  // Splits text (in a writable buffer of its own) and returns the lines.
  std::vector<std::string> split(const std::string& text) {
    line_text = alloc(static_cast<uint32_t>(text.size()) + 1);
    this->text(line_text, text);
    call_c(kSplitAt, line_text);
    return lines();
  }
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < word(kStartupLineCount); ++i) out.push_back(text_at(r32(c, kStartupLines + 4 * i)));
    return out;
  }
  std::string queued() {
    const uint32_t size = r32(c, kCommandBuffer + MessageBuffer::kCurSize);
    const uint8_t* bytes = guest_span(c, r32(c, kCommandBuffer + MessageBuffer::kData), size);
    return std::string(reinterpret_cast<const char*>(bytes), size);
  }
  uint32_t flags_of(const std::string& name) {
    return r32(c, call_c<uint32_t>(kFindVariableAt, put_text(name)) + ConsoleVariable::kFlags);
  }
  void command(const std::string& line) { call_c(kTokenizeAt, put_text(line)); }

  uint32_t line_text = 0;
};

TEST(StartupLines, SplitAtPlusAndLineFeedIntoAtMost32) {
  std::string many;
  for (int i = 0; i < 40; ++i) many += "+" + std::to_string(i);
  std::vector<std::string> many_lines = {""};
  for (int i = 0; i < 30; ++i) many_lines.push_back(std::to_string(i));
  many_lines.push_back("30+31+32+33+34+35+36+37+38+39");  // the 32nd keeps the rest
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"+a 1+b 2", {"", "a 1", "b 2"}},
      {"game.exe\nset x 1\n", {"game.exe", "set x 1", ""}},
      {"", {""}},
      {"++", {"", "", ""}},
      {many, many_lines},
  };
  for (const Case& k : cases) {
    LinesGuest g;
    EXPECT_EQ(g.split(k.text), k.lines) << k.text;
  }
}

TEST(StartupLines, SettingsApplyInLineOrderAndOnlyWithTheExactCommandWord) {
  LinesGuest g;
  g.split("+set a 1+set b 2+SET c 3+set a 4+seta d 5");
  g.call_c(kApplySettingsAt, g.put_text("b"));
  EXPECT_EQ(g.variable_text("a"), "");
  EXPECT_EQ(g.variable_text("b"), "2");
  g.call_c(kApplySettingsAt, 0u);
  EXPECT_EQ(g.variable_text("a"), "4");
  EXPECT_EQ(g.variable_text("c"), "");
  EXPECT_EQ(g.variable_text("d"), "");
  EXPECT_EQ(g.flags_of("a") & 0x80, 0x80u);
  EXPECT_EQ(g.flags_of("b") & 0x80, 0x80u);
  // The lines themselves are left as they were.
  EXPECT_EQ(g.lines(), (std::vector<std::string>{"", "set a 1", "set b 2", "SET c 3", "set a 4", "seta d 5"}));
}

TEST(StartupLines, AppendedLinesCountOnlyWhenTheyAreNoSetting) {
  struct Case {
    const char* text;
    int32_t added;
    const char* queued;
  };
  const Case cases[] = {
      {"+set a 1+SET b 2", 0, "set a 1\nSET b 2\n"},
      {"+set a 1+map x", 1, "set a 1\nmap x\n"},
      {"+seta a 1", 0, "seta a 1\n"},  // only the first three characters are compared
      {"++", 0, ""},
      {"game.exe+echo", 1, "game.exe\necho\n"},
  };
  for (const Case& k : cases) {
    LinesGuest g;
    g.split(k.text);
    EXPECT_EQ(g.call_c<int32_t>(kAppendCommandsAt), k.added) << k.text;
    EXPECT_EQ(g.queued(), k.queued) << k.text;
  }
}

TEST(StartupLines, ASafeStartLineIsFoundAndBlanked) {
  struct Case {
    const char* text;
    int32_t found;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"+set a 1+Safe now", 1, {"", "set a 1", ""}},
      {"+restore+safe", 1, {"", "", "safe"}},
      {"+set safe 1+unsafe", 0, {"", "set safe 1", "unsafe"}},
  };
  for (const Case& k : cases) {
    LinesGuest g;
    g.split(k.text);
    EXPECT_EQ(g.call_c<int32_t>(kFindSafeStartAt), k.found) << k.text;
    EXPECT_EQ(g.lines(), k.after) << k.text;
  }
}

TEST(DebugCommands, TheErrorTestDropsWithAnArgumentAndIsFatalWithout) {
  LinesGuest g;
  g.command("error");
  const Reported fatal = g.report_of([&] { g.call_c(kErrorTestAt); });
  EXPECT_EQ(fatal.code, 0);
  EXPECT_EQ(fatal.text, "error test");
  g.command("error now");
  const Reported drop = g.report_of([&] { g.call_c(kErrorTestAt); });
  EXPECT_EQ(drop.code, 1);
  EXPECT_EQ(drop.text, "error test drop");
}

TEST(DebugCommands, TheFaultTestWritesAtZeroAndStopsTheRun) {
  LinesGuest g;
  const char* before = std::getenv("RECOMP_TRACE");
  setenv("RECOMP_TRACE", "1", 1);
  const std::string out = recomp::testing::capture_stdout(
      [&] { EXPECT_STOP(g.call_c(kFaultTestAt), "the fault test command wrote to guest address 0"); });
  if (before == nullptr) unsetenv("RECOMP_TRACE");
  EXPECT_EQ(r32(g.c, 0), 0x12345678u);
  EXPECT_NE(out.find("FaultTestCommand"), std::string::npos) << out;
}

TEST(DebugCommands, TheFreezeWaitsOnTheEngineClockUntilPastTheTime) {
  LinesGuest g;
  g.engine_step = 10;
  g.command("freeze 0.05");
  g.call_c(kFreezeAt);
  // 1000 at the start; 50 ms is not past 0.05 s, 60 ms is.
  EXPECT_EQ(g.log.size(), 7u);
  EXPECT_EQ(g.engine_time, 1070);

  for (const char* line : {"freeze", "freeze 1 2"}) {
    LinesGuest u;
    u.command(line);
    u.call_c(kFreezeAt);
    EXPECT_TRUE(u.log.empty()) << line;
    EXPECT_EQ(u.printed_on(kConsole), std::vector<std::string>{"usage: freeze\n"}) << line;
  }
}

}  // namespace
}  // namespace recomp::engine::testing
