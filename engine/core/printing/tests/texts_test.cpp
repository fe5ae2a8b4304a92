// CopyString, PrintInfoText, FindSubstring and MatchWildcard at their engine addresses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/printing/tests/printing_fixture.h"
#include "engine/utilities/memory/memory.h"

namespace recomp::engine::testing {
namespace {

using Strings = std::vector<std::string>;

TEST(CopyString, CopiesIntoACommandsBlockOfTheTrackedHeap) {
  Printing g;
  for (const std::string text : {"", "alias value"}) {
    const uint32_t from = g.put_text(text);
    const uint32_t copy = g.call_c<uint32_t>(kCopyStringAt, from);
    ASSERT_NE(copy, from);
    EXPECT_EQ(g.text_at(copy), text);
    const uint32_t header = copy - MemoryBlockHeader::kSize;
    EXPECT_EQ(r32(g.c, kMemoryTagLists + MemoryBlockHeader::kSize * memory_tag::kCommands + MemoryBlockHeader::kPrevious),
              header);  // the newest block of tag 8
    EXPECT_GE(r32(g.c, header + MemoryBlockHeader::kTotalSize), text.size() + 1 + 20);
  }
}

TEST(PrintInfoText, PrintsPaddedKeysAndTheirValues) {
  const std::string pad = "                    ";
  struct Case {
    std::string text;
    Strings printed;
  };
  const Case cases[] = {
      {"\\a\\1\\bb", {"a" + pad.substr(1), "1\n", "bb" + pad.substr(2), "MISSING VALUE\n"}},
      {"k\\v\\", {"k" + pad.substr(1), "v\n"}},  // no leading backslash, a trailing one
      {"\\" + std::string(19, 'n') + "\\x", {std::string(19, 'n') + " ", "x\n"}},
      {"\\" + std::string(22, 'n') + "\\", {std::string(22, 'n'), "\n"}},  // longer keys keep their length
      {"\\k\\\\\\v", {"k" + pad.substr(1), "\n", pad, "v\n"}},  // an empty value, then an empty key
      {"", {}},
  };
  for (const Case& k : cases) {
    Printing g;
    g.call_c(kPrintInfoTextAt, g.put_text(k.text));
    EXPECT_EQ(g.printed_on(kConsole), k.printed) << k.text;
  }
}

TEST(PrintInfoText, KeysAndValuesKeepTheirFirst511Characters) {
  Printing g;
  const std::string key(600, 'k'), value(700, 'v');
  const std::string trace = g.trace_of([&] { g.call_c(kPrintInfoTextAt, g.put_text("\\" + key + "\\" + value + "\\a\\b")); });
  EXPECT_EQ(g.printed_on(kConsole),
            (Strings{key.substr(0, 511), value.substr(0, 511) + "\n", "a                   ", "b\n"}));
  EXPECT_EQ(trace,
            "  vorn2.exe: PrintInfoText: a key or value of 600 characters cut to 511\n"
            "  vorn2.exe: PrintInfoText: a key or value of 700 characters cut to 511\n");
}

TEST(FindSubstring, FirstOccurrenceWithOrWithoutCase) {
  struct Case {
    std::string text, part;
    int32_t case_sensitive;
    int32_t at;  // -1: not found
  };
  const Case cases[] = {
      {"hello", "", 1, 0},        {"", "", 0, 0},           {"ab", "abc", 1, -1},  {"abc", "abc", 1, 0},
      {"abc", "c", 1, 2},         {"aaab", "ab", 1, 2},     {"Hello World", "wORLD", 0, 6},
      {"Hello World", "world", 1, -1}, {"x\xe9y", "\xc9", 0, -1},  // only a to z fold
      {"x\xe9y", "\xe9Y", 0, 1},
  };
  for (const Case& k : cases) {
    Printing g;
    const uint32_t text = g.put_text(k.text);
    const uint32_t found = g.call_c<uint32_t>(kFindSubstringAt, text, g.put_text(k.part), k.case_sensitive);
    EXPECT_EQ(found, k.at < 0 ? 0u : text + static_cast<uint32_t>(k.at)) << k.text << " / " << k.part;
  }
}

TEST(MatchWildcard, StarsQuestionMarksAndAnOpenEnd) {
  struct Case {
    std::string filter, name;
    int32_t case_sensitive;
    uint32_t matches;
  };
  const Case cases[] = {
      {"r_*", "r_mode", 0, 1},    {"r_*", "R_MODE", 0, 1},      {"r_*", "R_MODE", 1, 0},
      {"r_*", "cl_r_x", 0, 0},    {"cl", "cl_anything", 0, 1},  {"cl_anything", "cl", 0, 0},
      {"?", "x", 0, 1},           {"?", "xyz", 0, 1},           {"?", "", 0, 0},
      {"*", "", 0, 1},            {"", "anything", 0, 1},       {"a*c", "abbbc", 1, 1},
      {"a*c", "abbbd", 1, 0},     {"*b*", "abc", 1, 1},         {"*mode", "r_modes", 0, 1},
      {"*?e", "mode", 0, 0},  // an empty run skips nothing      {"**x", "abx", 1, 1},         {"a*b*c", "acb", 1, 0},
      {"*o?e", "mode_one", 0, 1},  // the first "o" found, then "d" for "?" and "e"
      {"*de*de", "dede", 1, 1},
  };
  for (const Case& k : cases) {
    Printing g;
    EXPECT_EQ(g.call_c<uint32_t>(kMatchWildcardAt, g.put_text(k.filter), g.put_text(k.name), k.case_sensitive),
              k.matches)
        << k.filter << " / " << k.name << " / " << k.case_sensitive;
  }
}

TEST(MatchWildcard, ALiteralRunIsCutAt1023AndItsRestMustFollow) {
  Printing g;
  const std::string run(1023, 'x');
  auto match = [&](const std::string& filter, const std::string& name) {
    return g.call_c<uint32_t>(kMatchWildcardAt, g.put_text(filter), g.put_text(name), 1);
  };
  EXPECT_EQ(g.trace_of([&] { EXPECT_EQ(match("*" + run, "a" + run), 1u); }), "");  // exactly 1023: whole
  const std::string trace = g.trace_of([&] {
    EXPECT_EQ(match("*" + run + "yz", "a" + run + "yz!"), 1u);
    EXPECT_EQ(match("*" + run + "yz", "a" + run + "y"), 0u);
    EXPECT_EQ(match("*" + run + "y*z", "a" + run + "yqz"), 1u);
  });
  EXPECT_EQ(trace.size(), 3 * std::string("  vorn2.exe: MatchWildcard: a literal run longer than 1023 characters cut there\n").size());
}

}  // namespace
}  // namespace recomp::engine::testing
