// The variable commands, the configuration lines and the key/value texts built from variables,
// each handler run on a command line of the test's choosing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/variables/tests/variables_fixture.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kMatchWildcard = 0x42d950;
constexpr uint32_t kPrintToFile = 0x430bc0;

TEST(VariableCommands, StartingWipesTheStorageCreatesTheSwitchAndRegistersElevenCommands) {
  VariableGuest g;
  g.get("leftover", "1", 0);
  std::memset(guest_span(g.c, kVariableStorage, V::kSize * 1024), 0xAB, V::kSize * 1024);
  w32(g.c, kVariableCount, 0);
  g.call_c(at::kInit);
  const uint32_t restricted = r32(g.c, kRestrictedVariablesSwitch);
  EXPECT_EQ(restricted, kVariableStorage);
  EXPECT_EQ(g.list(), std::vector<std::string>{"allow"});
  EXPECT_EQ(g.text_of(restricted), "1");
  EXPECT_EQ(g.flags_of(restricted), 0x48u);
  EXPECT_EQ(r32(g.c, restricted + V::kNext), 0u);
  EXPECT_EQ(r32(g.c, kVariableStorage + V::kSize), 0u);  // the rest of the storage is zero
  EXPECT_EQ(r32(g.c, kVariableStorage + V::kSize * 1024 - 4), 0u);
  using C = EngineGuest::Command;
  // The list keeps its own order; what counts is each name with its handler.
  const auto by_name = [](std::vector<C> v) {
    std::ranges::sort(v, {}, &C::name);
    return v;
  };
  EXPECT_EQ(by_name(g.registered_commands()), by_name({{"memoryreport", 0x439020},
                                        {"toggle", at::kToggle},
                                        {"set", at::kSetCommand},
                                        {"sets", at::kSetServerText},
                                        {"setu", at::kSetClientText},
                                        {"seta", at::kSetSaved},
                                        {"reset", at::kResetCommand},
                                        {"list", at::kList},
                                        {"restore", at::kRestoreDefaults},
                                        {"add", at::kAdd},
                                        {"sub", at::kSubtract},
                                        {"mul", at::kMultiply}}));
}

TEST(VariableCommands, SetJoinsTheValueWordsAndKeepsAtMost254Characters) {
  VariableGuest g;
  g.command(at::kSetCommand, {"set", "name", "a", "b", "c"});
  const uint32_t v = g.find("name");
  EXPECT_EQ(g.text_of(v), "a b c");
  EXPECT_EQ(g.flags_of(v), 0x80u);

  std::vector<std::string> line{"set", "long"};
  std::string all;
  for (int32_t i = 0; i < 200; ++i) {
    line.push_back(std::string(1, static_cast<char>('a' + i % 26)));
    all += line.back() + " ";
  }
  g.command(at::kSetCommand, line);
  const std::string kept = g.text_of(g.find("long"));
  EXPECT_EQ(kept.size(), 254u);
  EXPECT_EQ(kept, all.substr(0, 254));  // 127 words, each with its separator

  // A word that would reach 254 characters is left out, and so is every word after it.
  g.command(at::kSetCommand, {"set", "wide", std::string(250, 'x'), "yyyy", "z"});
  EXPECT_EQ(g.text_of(g.find("wide")), std::string(250, 'x') + " ");

  g.command(at::kSetCommand, {"set", "name"});
  EXPECT_EQ(g.take_console().back(), "usage: set\n");
  EXPECT_EQ(g.text_of(v), "a b c");
}

TEST(VariableCommands, TheSetWithFlagCommandsAddTheirFlagAfterTheSet) {
  const struct {
    uint32_t handler;
    uint32_t flag;
    const char* usage;
  } cases[] = {{at::kSetClientText, 0x2, "usage: set client\n"},
               {at::kSetServerText, 0x4, "usage: set server\n"},
               {at::kSetSaved, 0x1, "usage: set saved\n"}};
  for (const auto& k : cases) {
    VariableGuest g;
    const uint32_t v = g.get("rate", "1", 0x100);
    g.command(k.handler, {"x", "rate", "2"});
    EXPECT_EQ(g.text_of(v), "2");
    EXPECT_EQ(g.flags_of(v), 0x100u | k.flag);
    EXPECT_EQ(g.modified_flags(), 0x100u);  // the flag added is not collected

    g.command(k.handler, {"x", "rate", "3", "4"});
    EXPECT_EQ(g.take_console(), std::vector<std::string>{k.usage});
    EXPECT_EQ(g.text_of(v), "2");

    // A refused change gets the flag all the same.
    const uint32_t fixed = g.get("fixed", "1", 0x40);
    g.command(k.handler, {"x", "fixed", "2"});
    EXPECT_EQ(g.text_of(fixed), "1");
    EXPECT_EQ(g.flags_of(fixed), 0x40u | k.flag);
  }
}

TEST(VariableCommands, ToggleTruncatesTheValueTowardZero) {
  const struct {
    const char* before;
    const char* after;
  } cases[] = {{"0.5", "1"}, {"-0.7", "1"}, {"2", "0"}, {"0", "1"}, {"-1", "0"}};
  for (const auto& k : cases) {
    VariableGuest g;
    const uint32_t v = g.get("t", k.before, 0);
    g.command(at::kToggle, {"toggle", "t"});
    EXPECT_EQ(g.text_of(v), k.after) << k.before;
  }
  VariableGuest g;
  g.command(at::kToggle, {"toggle", "fresh"});
  EXPECT_EQ(g.text_of(g.find("fresh")), "1");
  EXPECT_EQ(g.flags_of(g.find("fresh")), 0x80u);
  g.command(at::kToggle, {"toggle", "fresh", "extra"});
  EXPECT_EQ(g.take_console(), std::vector<std::string>{"usage: toggle\n"});
  EXPECT_EQ(g.text_of(g.find("fresh")), "1");
}

TEST(VariableCommands, ArithmeticKeepsWholeResultsInTheIntegerFormat) {
  const struct {
    uint32_t handler;
    const char* value;
    const char* number;
    const char* result;
  } cases[] = {
      {at::kAdd, "1.5", "1.5", "3"},
      {at::kAdd, "1.25", "1", "2.250000"},
      {at::kMultiply, "10000000", "0.1", "1000000.014901"},  // the number is rounded to a float
      {at::kSubtract, "5", "2", "3"},      // the variable minus the number
      {at::kSubtract, "2", "5", "-3"},
      {at::kMultiply, "2.5", "2", "5"},
      {at::kMultiply, "3", "-0.5", "-1.500000"},
  };
  for (const auto& k : cases) {
    VariableGuest g;
    const uint32_t v = g.get("n", k.value, 0);
    g.command(k.handler, {"op", "n", k.number, "ignored"});
    EXPECT_EQ(g.text_of(v), k.result) << k.value << " " << k.number;
  }
  VariableGuest g;
  g.command(at::kAdd, {"add", "missing", "2"});
  EXPECT_EQ(g.text_of(g.find("missing")), "2");
  for (const auto& [handler, usage] :
       {std::pair{at::kAdd, "usage: add\n"}, std::pair{at::kSubtract, "usage: subtract\n"},
        std::pair{at::kMultiply, "usage: multiply\n"}}) {
    g.command(handler, {"op", "missing"});
    EXPECT_EQ(g.take_console(), std::vector<std::string>{usage});
  }
}

TEST(VariableCommands, RestoreDefaultsDeletesTypedOnlyVariablesAndSetsBackTheRest) {
  VariableGuest g;
  const uint32_t typed = g.set("typed", "1", 0);
  g.set("adopted", "1", 0);
  const uint32_t adopted = g.get("adopted", "2", 0);
  const uint32_t plain = g.get("plain", "a", 0x20);
  g.set("plain", "b", 0);
  g.set("plain", "c", 0);  // pending "c"
  const uint32_t kept_protected = g.get("p", "1", 0x10);
  const uint32_t kept_read_only = g.get("o", "1", 0x40);
  const uint32_t kept = g.get("k", "1", 0x400);
  for (const uint32_t v : {kept_protected, kept_read_only, kept}) g.call_c(at::kSet, r32(g.c, v), g.put_text("9"));
  const int32_t count = g.count();

  g.command(at::kRestoreDefaults, {"restore", "ignored"});
  EXPECT_EQ(g.list(), (std::vector<std::string>{"k", "o", "p", "plain", "adopted"}));
  EXPECT_EQ(r32(g.c, typed + V::kName), 0u);
  EXPECT_EQ(g.count(), count);
  EXPECT_EQ(g.text_of(adopted), "2");
  EXPECT_EQ(g.text_of(plain), "a");
  EXPECT_EQ(g.pending_of(plain), "<none>");
  for (const uint32_t v : {kept_protected, kept_read_only, kept}) EXPECT_EQ(g.text_of(v), "9");
}

TEST(VariableCommands, ResetAndListReportTheirUsageAndTheTotal) {
  VariableGuest g;
  const uint32_t v = g.get("alpha", "1", 0x4 | 0x1 | 0x1000);
  g.get("beta", "2", 0x40 | 0x200);
  g.set("alpha", "5", 1);
  g.command(at::kResetCommand, {"reset", "alpha"});
  EXPECT_EQ(g.pending_of(v), "1");  // unforced: the delay applies
  g.command(at::kResetCommand, {"reset"});
  EXPECT_EQ(g.take_console(), (std::vector<std::string>{"delayed: alpha\n", "usage: reset\n"}));

  std::vector<std::pair<std::string, std::string>> matched;
  g.stub_at(kMatchWildcard, [&](CpuContext& c) {
    const std::string filter = g.text_at(arg(c, 1)), name = g.text_at(arg(c, 2));
    matched.emplace_back(filter, name);
    EXPECT_EQ(arg(c, 3), 0u);
    c.eax = filter == "*" || filter == name ? 1u : 0u;
    ret(c);
  });
  g.command(at::kList, {"list"});
  EXPECT_EQ(g.take_console(), (std::vector<std::string>{" ", " ", "O", " ", " ", " ", "R", " beta \"2\"\n",
                                                        "S", " ", " ", " ", "A", "L", " ", " alpha \"5\"\n",
                                                        "2 variables\n"}));
  EXPECT_TRUE(matched.empty());
  g.command(at::kList, {"list", "gamma*"});
  EXPECT_EQ(g.take_console(), std::vector<std::string>{"2 variables\n"});
  EXPECT_EQ(matched, (std::vector<std::pair<std::string, std::string>>{{"gamma*", "beta"}, {"gamma*", "alpha"}}));
}

TEST(VariableCommands, SavedVariablesAreWrittenWhenWhatTheyWouldSaveDiffersFromTheDefault) {
  VariableGuest g;
  struct Line {
    uint32_t file;
    std::string text;
    bool operator==(const Line&) const = default;
  };
  std::vector<Line> lines;
  g.stub_at(kPrintToFile, [&](CpuContext& c) {
    EXPECT_EQ(g.text_at(arg(c, 2)), "%s");
    lines.push_back({arg(c, 1), g.text_at(arg(c, 3))});
    c.eax = 0;
    ret(c);
  });
  g.get("changed", "1", 0x1);
  g.set("changed", "2", 1);
  g.get("same", "1", 0x1);
  g.get("unsaved", "1", 0);
  g.set("unsaved", "2", 1);
  const uint32_t back = g.get("pending.back", "1", 0x1 | 0x20);
  g.set("pending.back", "2", 1);
  g.set("pending.back", "1", 0);  // pending equal to the default
  ASSERT_EQ(g.pending_of(back), "1");
  g.get("pending.new", "1", 0x1 | 0x20);
  g.set("pending.new", "3", 0);
  g.call_c(at::kWriteConfiguration, 7u);
  EXPECT_EQ(lines, (std::vector<Line>{{7, "set pending.new \"3\"\n"}, {7, "set changed \"2\"\n"}}));
}

TEST(VariableCommands, InfoTextsTakeTheVariablesOfTheMaskNewestFirst) {
  VariableGuest g;
  g.get("name", "Ann", 0x2);
  g.get("rate", "25000", 0x2 | 0x4);
  g.get("empty", "", 0x2);
  g.get("server", "1", 0x4);
  const auto info = [&](uint32_t mask) { return g.text_at(g.call_c<uint32_t>(at::kBuildInfoText, mask)); };
  EXPECT_EQ(info(0x2), "\\rate\\25000\\name\\Ann");
  EXPECT_EQ(info(0x4), "\\server\\1\\rate\\25000");
  EXPECT_EQ(info(0x10), "");
  EXPECT_EQ(info(0), "");
}

TEST(VariableCommands, TheFileSystemCountsAsStartedOnceItHasASearchPath) {
  VariableGuest g;
  EXPECT_EQ(g.call_c<int32_t>(at::kIsFileSystemInitialised), 0);
  w32(g.c, kSearchPathHead, 0x1234);
  EXPECT_EQ(g.call_c<int32_t>(at::kIsFileSystemInitialised), 1);
}

}  // namespace
}  // namespace recomp::engine::testing
