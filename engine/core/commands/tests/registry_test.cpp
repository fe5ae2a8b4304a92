// Tests of the argument table, the command registry, the dispatch of a line and the print
// redirect at their engine addresses.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/commands/tests/command_guest.h"

namespace recomp::engine::testing {
namespace {

using Args = std::vector<std::string>;
using A = CommandArgumentTable;

TEST(CommandArguments, TheTokenizerSplitsAtBlanksQuotesAndComments) {
  const struct {
    const char* line;
    Args args;
  } rows[] = {
      {"", {}},
      {" \t \x01 ", {}},
      {"// rec a", {}},
      {"  //", {}},
      {"rec a // b", {"rec", "a"}},
      {"a//b", {"a"}},
      {"a/*x*/b", {"a", "b"}},  // a block comment separates like a blank
      {"a/*/b", {"a", "b"}},    // closed from the opener's '*'
      {"a /* open", {"a"}},
      {"pre\"quoted text\"post", {"pre", "quoted text", "post"}},
      {"\"open quote", {"open quote"}},
      {"\"a//b;c\" \"\"", {"a//b;c", ""}},
      {"a\x80" "b\xff" "c\x7f", {"a", "b", "c\x7f"}},  // 0x80-0xFF separate; 0x7F does not
  };
  for (const auto& r : rows) {
    CommandGuest g;
    g.tokenize(r.line);
    EXPECT_EQ(g.args(), r.args) << r.line;
  }
  CommandGuest g;
  g.tokenize("a b");
  g.call_c(kTokenizeAt, 0u);
  EXPECT_EQ(g.call_c<int32_t>(kArgCountAt), 0);
}

TEST(CommandArguments, AtMost256ArgumentsAreTaken) {
  CommandGuest g;
  std::string line;
  for (int i = 0; i < 300; ++i) line += std::to_string(i % 10) + " ";
  g.tokenize(line);
  const Args args = g.args();
  ASSERT_EQ(args.size(), 256u);
  EXPECT_EQ(args[255], "5");
}

// A 2,000-byte line of 300 words: the arguments that fit the 1,280-byte area keep their text, the
// next one is not started, and the word behind the area (the command list's head) is untouched.
TEST(CommandArguments, ALongLineFillsTheTextAreaWithoutOverrun) {
  CommandGuest g;
  std::string line;
  Args words;
  for (int i = 0; i < 300; ++i) {
    words.push_back((i < 200 ? "w" : "") + std::to_string(10000 + i));  // 6 or 5 characters
    line += words.back() + " ";
  }
  ASSERT_EQ(line.size(), 2000u);
  w32(g.c, kCommandList, 0x5eed5eed);
  const std::string trace = g.trace_of([&] { g.tokenize(line); });
  const Args args = g.args();
  ASSERT_EQ(args.size(), 182u);  // 182 * 7 = 1,274; the next word needs 7 more
  EXPECT_EQ(args, Args(words.begin(), words.begin() + 182));
  EXPECT_EQ(r32(g.c, kCommandList), 0x5eed5eedu);
  EXPECT_NE(trace.find("TokenizeCommandLine"), std::string::npos);

  // A word that exactly fills the area is taken.
  w32(g.c, kCommandList, 0);
  g.tokenize("x " + std::string(1280 - 3, 'y') + " z");
  EXPECT_EQ(g.args(), (Args{"x", std::string(1277, 'y')}));
}

TEST(CommandArguments, GetCommandArgAnswersTheEmptyTextOutsideTheTable) {
  CommandGuest g;
  g.tokenize("a b");
  const struct {
    int32_t index;
    const char* text;
  } rows[] = {{0, "a"}, {1, "b"}, {2, ""}, {-1, ""}, {256, ""}};
  for (const auto& r : rows) {
    const uint32_t at = g.call_c<uint32_t>(kArgAt, r.index);
    EXPECT_EQ(g.text_at(at), r.text) << r.index;
    if (*r.text == 0) {
      EXPECT_EQ(at, kEmptyText) << r.index;
    }
  }
}

TEST(CommandArguments, TheArgumentLineJoinsTheArgumentsAfterTheName) {
  const struct {
    const char* line;
    const char* joined;
  } rows[] = {{"cmd a b c", "a b c"}, {"cmd", ""}, {"", ""}, {"cmd \"x  y\"", "x  y"}};
  for (const auto& r : rows) {
    CommandGuest g;
    g.tokenize(r.line);
    EXPECT_EQ(g.text_at(g.call_c<uint32_t>(kArgLineAt)), r.joined) << r.line;
  }

  // 1,201 characters joined: cut at 1,023, and the byte behind the buffer is untouched.
  CommandGuest g;
  const std::string a(600, 'a'), b(600, 'b');
  w8(g.c, kCommandArgLineBuffer + 1024, 0x5e);
  g.tokenize("cmd " + a + " " + b);
  const std::string trace = g.trace_of([&] { EXPECT_EQ(g.call_c<uint32_t>(kArgLineAt), kCommandArgLineBuffer); });
  EXPECT_EQ(g.text_at(kCommandArgLineBuffer), (a + " " + b).substr(0, 1023));
  EXPECT_EQ(r8(g.c, kCommandArgLineBuffer + 1024), 0x5e);
  EXPECT_NE(trace.find("GetCommandArgLine"), std::string::npos);
}

TEST(CommandRegistry, RegistrationIsCaseSensitiveAndLookupIsNot) {
  CommandGuest g;
  int32_t runs_upper = 0, runs_lower = 0;
  const uint32_t upper = g.stub([&](CpuContext& c) {
    ++runs_upper;
    ret(c);
  });
  const uint32_t lower = g.stub([&](CpuContext& c) {
    ++runs_lower;
    ret(c);
  });
  g.add("Foo", upper);
  g.add("foo", lower);
  ASSERT_EQ(g.registered_commands().size(), 3u);  // with the memory report's

  g.line("FOO");  // the nearer to the head wins
  EXPECT_EQ(runs_lower, 1);
  EXPECT_EQ(runs_upper, 0);

  // Completion compares the prefix exactly.
  EXPECT_EQ(g.text_at(g.call_c<uint32_t>(kCompleteAt, g.put_text("F"), 0)), "Foo");
  EXPECT_EQ(g.text_at(g.call_c<uint32_t>(kCompleteAt, g.put_text("f"), 0)), "foo");
  EXPECT_EQ(g.call_c<uint32_t>(kCompleteAt, g.put_text("f"), 1), 0u);
  EXPECT_EQ(g.call_c<uint32_t>(kCompleteAt, g.put_text(""), 0), 0u);

  // A second registration of the same bytes keeps the first; with a handler it says so.
  g.add("foo", upper);
  g.add("foo", 0);
  EXPECT_EQ(g.printed_on(kConsole), std::vector<std::string>{"foo already defined\n"});
  EXPECT_EQ(g.registered_commands()[0], (EngineGuest::Command{"foo", lower}));

  // Removal too compares exactly.
  g.call_c(kRemoveCommandAt, g.put_text("FOO"));
  EXPECT_EQ(g.registered_commands().size(), 3u);
  g.call_c(kRemoveCommandAt, g.put_text("foo"));
  g.line("FOO");
  EXPECT_EQ(runs_upper, 1);
  EXPECT_EQ(runs_lower, 1);
}

TEST(CommandRegistry, AFoundCommandMovesToTheHead) {
  CommandGuest g;
  g.add_recorder("a");
  g.add_recorder("b");
  g.add("c", 0);
  auto names = [&] {
    Args out;
    for (const auto& command : g.registered_commands()) out.push_back(command.name);
    return out;
  };
  EXPECT_EQ(names(), (Args{"c", "b", "a", "memoryreport"}));
  g.line("A");
  EXPECT_EQ(names(), (Args{"a", "c", "b", "memoryreport"}));
  g.line("b");
  g.line("memoryreport");  // the last one, and no handler stands in the way
  EXPECT_EQ(names(), (Args{"memoryreport", "b", "a", "c"}));
  g.line("c x");  // no handler: moved all the same
  EXPECT_EQ(names(), (Args{"c", "memoryreport", "b", "a"}));
}

TEST(CommandRegistry, RemovingFreesTheRecordAndKeepsTheNameCopy) {
  CommandGuest g;
  g.add("gone", 0);
  const uint32_t name = g.call_c<uint32_t>(kCompleteAt, g.put_text("go"), 0);
  const int32_t blocks = g.command_blocks();
  g.call_c(kRemoveCommandAt, g.put_text("gone"));
  EXPECT_EQ(g.command_blocks(), blocks - 1);
  EXPECT_EQ(g.text_at(name), "gone");
  EXPECT_EQ(g.call_c<uint32_t>(kCompleteAt, g.put_text("go"), 0), 0u);
  g.call_c(kRemoveCommandAt, g.put_text("never"));  // nothing happens
  EXPECT_EQ(g.command_blocks(), blocks - 1);
}

TEST(CommandDispatch, ANullHandlerIsCompletedButPassesTheLineOn) {
  CommandGuest g;
  g.add("gamecmd", 0);
  EXPECT_EQ(g.text_at(g.call_c<uint32_t>(kCompleteAt, g.put_text("gam"), 0)), "gamecmd");
  g.line("gamecmd x");
  EXPECT_EQ(g.offered, (Args{"variable gamecmd", "forward gamecmd"}));
}

TEST(CommandDispatch, AHandlerHidesAnAliasAndAnAliasHidesAVariable) {
  CommandGuest g;
  g.answer_variable = 1;
  g.call_c(kSetAliasAt, g.put_text("x"), g.put_text("rec alias"));
  g.line("X");
  EXPECT_EQ(g.queued(), "rec alias\n");
  EXPECT_TRUE(g.offered.empty());

  g.add_recorder("x");
  g.line("x 1");
  EXPECT_EQ(g.ran, (std::vector<Args>{{"x", "1"}}));
  EXPECT_EQ(g.queued(), "rec alias\n");

  g.line("y");
  EXPECT_EQ(g.offered, (Args{"variable y"}));  // taken there: the modules are not asked
}

TEST(CommandDispatch, UnclaimedLinesGoToTheClientGameTheGameAndTheServerInOrder) {
  const struct {
    int32_t client_running;  // -1: no variable
    int32_t client_answer;
    int32_t server_running;
    int32_t game_answer;
    Args offered;
  } rows[] = {
      {-1, 1, -1, 1, {"variable cmd", "forward cmd"}},
      {0, 1, 0, 1, {"variable cmd", "forward cmd"}},
      {1, 1, 1, 1, {"variable cmd", "client cmd"}},
      {1, 0, 1, 1, {"variable cmd", "client cmd", "game cmd"}},
      {1, 0, 1, 0, {"variable cmd", "client cmd", "game cmd", "forward cmd"}},
      {0, 1, 2, 0, {"variable cmd", "game cmd", "forward cmd"}},
  };
  for (const auto& r : rows) {
    CommandGuest g;
    if (r.client_running >= 0) g.set_running(kClientRunningVariable, r.client_running);
    if (r.server_running >= 0) g.set_running(kServerRunningVariable, r.server_running);
    g.answer_client = r.client_answer;
    g.answer_game = r.game_answer;
    g.line("cmd a b");
    EXPECT_EQ(g.offered, r.offered) << r.client_running << " " << r.client_answer << " " << r.server_running;
  }
}

TEST(CommandDispatch, TheSixteenthAliasExpansionOfARunIsRefused) {
  CommandGuest g;
  g.call_c(kSetAliasAt, g.put_text("loop"), g.put_text("loop"));
  g.append("loop\n");
  g.run(0);
  EXPECT_EQ(g.printed_on(kConsole), std::vector<std::string>{"alias loop\n"});
  EXPECT_EQ(g.word(kAliasExpansionCount), 16);
  EXPECT_EQ(g.queued(), "");

  // The count goes on past 16 within the run; the next run starts again.
  g.line("loop");
  EXPECT_EQ(g.word(kAliasExpansionCount), 17);
  EXPECT_EQ(g.queued(), "loop\n");
  g.printed.clear();
  g.run(0);
  EXPECT_EQ(g.printed_on(kConsole).size(), 1u);
}

TEST(PrintRedirect, NeedsAllThreeArgumentsAndFlushesOnceAtTheEnd) {
  CommandGuest g;
  std::vector<uint32_t> flushed;
  const uint32_t flush = g.stub([&](CpuContext& c) {
    flushed.push_back(arg(c, 1));
    ret(c);
  });
  const uint32_t buffer = g.put_text("old text");
  const uint32_t partial[][3] = {{buffer, 64, 0}, {0, 64, flush}, {buffer, 0, flush}};
  for (const auto& p : partial) {
    g.call_c(kBeginRedirectAt, p[0], p[1], p[2]);
    EXPECT_EQ(r32(g.c, kPrintRedirectBuffer), 0u);
    EXPECT_EQ(r32(g.c, kPrintRedirectSize), 0u);
    EXPECT_EQ(r32(g.c, kPrintRedirectFlush), 0u);
  }
  EXPECT_EQ(g.text_at(buffer), "old text");
  g.call_c(kEndRedirectAt);
  EXPECT_TRUE(flushed.empty());

  g.call_c(kBeginRedirectAt, buffer, 64, flush);
  EXPECT_EQ(r32(g.c, kPrintRedirectBuffer), buffer);
  EXPECT_EQ(r32(g.c, kPrintRedirectSize), 64u);
  EXPECT_EQ(r32(g.c, kPrintRedirectFlush), flush);
  EXPECT_EQ(g.text_at(buffer), "");
  g.call_c(kEndRedirectAt);
  EXPECT_EQ(flushed, std::vector<uint32_t>{buffer});
  EXPECT_EQ(r32(g.c, kPrintRedirectBuffer), 0u);
  EXPECT_EQ(r32(g.c, kPrintRedirectSize), 0u);
  EXPECT_EQ(r32(g.c, kPrintRedirectFlush), 0u);
}

// Real text, a line at a time and whole: every argument lies in the area, one after the other
// with its terminator, holds text of the line, and nothing behind the area changes.
TEST(CommandArguments, RealTextTokenizesWithinTheTable) {
  for (const char* path : {"/usr/share/common-licenses/GPL-3", "/usr/include/zlib.h"}) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      GTEST_SKIP() << path << " is absent";
    }
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    CommandGuest g;
    w32(g.c, kCommandList, 0x5eed5eed);
    const auto check = [&](const std::string& line) {
      g.tokenize(line);
      const auto count = g.call_c<int32_t>(kArgCountAt);
      ASSERT_GE(count, 0);
      ASSERT_LE(count, 256);
      uint32_t next = kCommandArgCount + A::kText;
      for (int32_t i = 0; i < count; ++i) {
        const uint32_t at = r32(g.c, kCommandArgCount + A::kArguments + 4 * static_cast<uint32_t>(i));
        ASSERT_EQ(at, next) << line;
        const std::string argument = g.text_at(at);
        next = at + static_cast<uint32_t>(argument.size()) + 1;
        ASSERT_LE(next, kCommandArgCount + A::kText + A::kTextSize) << line;
        EXPECT_NE(line.find(argument), std::string::npos) << line;
      }
      ASSERT_EQ(r32(g.c, kCommandList), 0x5eed5eedu) << line;
    };
    std::istringstream lines(text);
    size_t taken = 0;
    for (std::string line; std::getline(lines, line); ++taken) check(line);
    EXPECT_GT(taken, 200u) << path;
    check(text);
  }
}

}  // namespace
}  // namespace recomp::engine::testing
