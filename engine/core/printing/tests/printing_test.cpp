// PrintMessage's outlets (redirect, client console, system console, log file) and the developer
// and debugger prints, called at their engine addresses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/printing/tests/printing_fixture.h"

namespace recomp::engine::testing {
namespace {

using Strings = std::vector<std::string>;

TEST(PrintMessage, ARedirectFlushesWhenTheMessageWouldNotFitAndTakesItAlone) {
  Printing g;
  const uint32_t buffer = g.alloc(64);
  Strings flushed;
  const uint32_t flush = g.stub([&](CpuContext& c) {
    flushed.push_back(g.text_at(arg(c, 1)));
    ret(c);
  });
  g.text(buffer, std::string(60, 'r'));
  w32(g.c, kPrintRedirectBuffer, buffer);
  w32(g.c, kPrintRedirectSize, 64);
  w32(g.c, kPrintRedirectFlush, flush);
  g.print("abc");  // 63 characters still fit
  EXPECT_TRUE(flushed.empty());
  EXPECT_EQ(g.text_at(buffer), std::string(60, 'r') + "abc");
  g.print("0123456789");
  EXPECT_EQ(flushed, Strings{std::string(60, 'r') + "abc"});
  EXPECT_EQ(g.text_at(buffer), "0123456789");
  EXPECT_TRUE(g.printed.empty());  // a redirected message goes nowhere else

  // One longer than the whole buffer keeps what fits rather than running past it.
  w8(g.c, buffer + 64, 0x5a);
  std::string trace = g.trace_of([&] { g.print(std::string(100, 'x')); });
  EXPECT_EQ(flushed.size(), 2u);
  EXPECT_EQ(g.text_at(buffer), std::string(63, 'x'));
  EXPECT_EQ(r8(g.c, buffer + 64), 0x5a);
  EXPECT_EQ(trace, "  vorn2.exe: PrintMessage: a message of 100 characters cut to the redirect's 64 bytes\n");
}

TEST(PrintMessage, TheClientConsoleOnlyOnceTheServerOnlyVariableExistsAndIsZero) {
  Printing g;
  g.print("before start-up");
  const uint32_t server_only = g.variable(kServerOnlyVariable, 1);
  g.print("server only");
  g.set(server_only, 0);
  g.print("with client");
  EXPECT_EQ(g.printed_on(kClientConsole), Strings{"with client"});
  EXPECT_EQ(g.printed_on(kConsole), (Strings{"before start-up", "server only", "with client"}));
}

TEST(PrintMessage, ABellReachesTheClientConsoleOnly) {
  Printing g;
  g.variable(kServerOnlyVariable, 0);
  g.variable(kLogVariable, 1);
  g.print("\aring");
  // The log opens at this message, after the consoles have it: its dated line follows.
  EXPECT_EQ(g.printed_on(kClientConsole).front(), "\aring");
  EXPECT_EQ(g.printed_on(kConsole).front(), "ring");
  EXPECT_EQ(g.written.back(), (Printing::Write{3, "ring"}));
}

TEST(PrintMessage, TheLogOpensOnceAtTheFirstMessageAfterItsVariableIsSet) {
  for (const int32_t mode : {1, 2, 3}) {
    Printing g;
    const uint32_t log = g.variable(kLogVariable, 0);
    g.print("not logged\n");
    EXPECT_TRUE(g.opened.empty());
    g.set(log, mode);
    g.print("first\n");
    g.print("second\n");
    EXPECT_EQ(g.opened, Strings{"console.log"}) << mode;
    EXPECT_EQ(r32(g.c, kLogFileHandle), 3u);
    // The dated line goes through PrintMessage itself, so it is logged ahead of the message.
    ASSERT_EQ(g.written.size(), 3u) << mode;
    EXPECT_TRUE(g.written[0].bytes.starts_with("log opened ")) << g.written[0].bytes;
    EXPECT_EQ(g.written[1], (Printing::Write{3, "first\n"}));
    EXPECT_EQ(g.written[2], (Printing::Write{3, "second\n"}));
    EXPECT_EQ(g.printed_on(kConsole).size(), 4u);
    EXPECT_EQ(g.unbuffered, mode > 1 ? std::vector<uint32_t>{3} : std::vector<uint32_t>{}) << mode;

    // Off again: the file stays open and nothing more is written; not before the file system
    // has started either.
    g.set(log, 0);
    g.print("off\n");
    g.set(log, 1);
    g.file_system_started = false;
    g.print("no file system\n");
    EXPECT_EQ(g.written.size(), 3u);
    EXPECT_EQ(g.opened.size(), 1u);
  }
}

TEST(PrintMessage, AMessagePrintedWhileTheLogOpensStartsNoSecondOpening) {
  Printing g;
  g.variable(kLogVariable, 2);
  g.on_open = [&](CpuContext& c) { call_c(c, kPrintMessageAt, g.put_text("opening %s\n"), g.put_text("console.log")); };
  g.open_handle = 0;  // and the open fails
  const std::string trace = g.trace_of([&] { g.print("one\n"); });
  EXPECT_EQ(g.opened.size(), 1u);
  EXPECT_EQ(r32(g.c, kLogFileHandle), 0u);
  const Strings console = g.printed_on(kConsole);
  ASSERT_EQ(console.size(), 3u);
  EXPECT_EQ(console[0], "one\n");  // the consoles come before the log
  EXPECT_EQ(console[1], "opening console.log\n");
  EXPECT_TRUE(console[2].starts_with("log opened "));
  EXPECT_TRUE(g.written.empty());
  EXPECT_TRUE(g.unbuffered.empty());  // no file to switch
  EXPECT_EQ(trace, "  vorn2.exe: PrintMessage: the log file did not open; tried again at the next message\n");

  // The next message tries again, and this time the file opens.
  g.open_handle = 5;
  g.print("two\n");
  EXPECT_EQ(g.opened.size(), 2u);
  ASSERT_EQ(g.written.size(), 2u);  // not the line printed inside the open: no handle yet
  EXPECT_TRUE(g.written[0].bytes.starts_with("log opened "));
  EXPECT_EQ(g.written[1], (Printing::Write{5, "two\n"}));
  EXPECT_EQ(g.unbuffered, std::vector<uint32_t>{5});
}

TEST(PrintMessage, ALongMessageIsCutAt4095Characters) {
  Printing g;
  const std::string trace = g.trace_of([&] { g.print(std::string(5000, 'm')); });
  EXPECT_EQ(g.printed_on(kConsole), Strings{std::string(4095, 'm')});
  EXPECT_EQ(trace, "  vorn2.exe: PrintMessage: a message of 5000 characters cut to 4095\n");
}

TEST(PrintMessage, DeveloperAndDebuggerLinesNeedTheDeveloperVariable) {
  Printing g;
  const uint32_t percent = g.put_text("100%d");  // formatted once: a % in the text stays
  for (const int32_t developer : {0, 1}) {
    g.printed.clear();
    g.set_developer(developer);
    g.call_c(kPrintDeveloperMessageAt, g.put_text("dev %s %d\n"), percent, 7);
    g.call_c(kPrintDebuggerMessageAt, g.put_text("dbg %d\n"), 8);
    if (developer == 0) {
      EXPECT_TRUE(g.printed.empty());
      continue;
    }
    EXPECT_EQ(g.printed_on(kConsole), Strings{"dev 100%d 7\n"});
    EXPECT_EQ(g.printed_on(kDebugger), Strings{"dbg 8\n"});  // not on the consoles or the log
  }
  w32(g.c, kDeveloperVariable, 0);  // before the variable exists
  g.printed.clear();
  g.call_c(kPrintDeveloperMessageAt, g.put_text("dev\n"));
  g.call_c(kPrintDebuggerMessageAt, g.put_text("dbg\n"));
  EXPECT_TRUE(g.printed.empty());
}

}  // namespace
}  // namespace recomp::engine::testing
