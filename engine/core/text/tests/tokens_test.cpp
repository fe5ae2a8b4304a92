// The token readers at their engine addresses: one table of edge cases per reader, the skip
// routines, and both readers over real text files.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/globals.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {
namespace {

constexpr uint32_t kParseTokenAt = 0x43d660;
constexpr uint32_t kSkipRestOfLineAt = 0x43d8d0;
constexpr uint32_t kSkipBracedSectionAt = 0x43d920;
constexpr uint32_t kParseTokenWithBracesAt = 0x43d990;
constexpr uint32_t kSkipWhitespaceAt = 0x43dc00;
constexpr uint32_t kSkipTokenAt = 0x43dc50;
constexpr uint32_t kTokenSize = 1024;

constexpr int32_t kNull = -1;  // the position is used up

// A text in guest memory and the caller's word that holds the read position.
struct Reading {
  Reading(EngineGuest& guest, const std::string& text)
      : g(guest), text(text), start(guest.put_text(text)), position(guest.alloc(4)) {
    g.words(position, {start});
  }
  // The position as an offset into the text, or kNull.
  int32_t offset() const {
    const uint32_t at = r32(g.c, position);
    return at == 0 ? kNull : static_cast<int32_t>(at - start);
  }
  std::string next(uint32_t reader, uint32_t allowed) {
    const uint32_t token = g.call_c<uint32_t>(reader, position, allowed);
    // Never past the terminator, never backwards.
    const int32_t at = offset();
    EXPECT_TRUE(at == kNull || (at >= last && at <= static_cast<int32_t>(text.size()))) << at;
    if (at != kNull) last = at;
    return g.text_at(token);
  }

  EngineGuest& g;
  std::string text;
  uint32_t start;
  uint32_t position;
  int32_t last = 0;
};

struct Row {
  std::string name;
  std::string text;
  uint32_t allowed;
  std::vector<std::string> tokens;  // one call each
  int32_t end;                      // the position after them
};

void run(EngineGuest& g, uint32_t reader, const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    Reading read(g, r.text);
    std::vector<std::string> got;
    for (size_t i = 0; i < r.tokens.size(); ++i) got.push_back(read.next(reader, r.allowed));
    EXPECT_EQ(got, r.tokens) << r.name;
    EXPECT_EQ(read.offset(), r.end) << r.name;
  }
}

const std::string k1023(1023, 'w');
const std::string k1024(1024, 'w');
const std::string k2000(2000, 'q');

TEST(EngineTokens, ParseTokenEdgeCases) {
  EngineGuest g;
  const std::vector<Row> rows = {
      {"empty", "", 1, {""}, kNull},
      {"blanks only", " \t\r\n ", 1, {""}, kNull},
      {"line end kept", "a\nb", 0, {"a", "", ""}, 1},
      {"line end crossed", "a\nb", 1, {"a", "b", ""}, kNull},
      {"line comment", "// note\nx", 1, {"x"}, 9},
      {"line comment at a line end", "// note\nx", 0, {""}, 7},
      {"block comment takes its line", "x /* c */ y\nz", 1, {"x", "z"}, 13},
      {"/*/ closes", "/*/ y\nz", 1, {"z"}, 7},
      {"open block comment", "/* never closed", 1, {""}, kNull},
      {"quoted", "\"a b\" c", 1, {"a b", "c"}, 7},
      {"escaped quote", "\"say \\\"hi\\\"\"", 1, {"say \"hi\""}, 12},
      {"escaped line break", "\"one\\ntwo\"", 1, {"one\ntwo"}, 10},
      {"other backslashes stay", "\"a\\b\"", 1, {"a\\b"}, 5},
      {"no escapes in words", "a\\nb", 1, {"a\\nb"}, 4},
      {"braces belong to words", "a{b}c {", 1, {"a{b}c", "{"}, 7},
      {"bytes 0x80-0xFF are blanks", "\xC8word\xFFx", 1, {"word", "x"}, 7},
      {"open quote ends on the terminator", "\"open", 1, {"open", ""}, kNull},
      {"1023-character word", k1023 + " x", 1, {k1023, "x"}, 1025},
      {"1024-character word", k1024 + " x", 1, {"", "x"}, 1026},
      {"2000-character quote", "\"" + k2000 + "\" x", 1, {k2000.substr(0, 1023), "x"}, 2004},
      {"2000-character open quote", "\"" + k2000, 1, {k2000.substr(0, 1023)}, 2001},
  };
  run(g, kParseTokenAt, rows);
  // No token is empty because the reader ran out: the empty result is the image's empty text.
  Reading end(g, "");
  EXPECT_EQ(g.call_c<uint32_t>(kParseTokenAt, end.position, 1u), kEmptyText);
}

TEST(EngineTokens, ParseTokenWithBracesEdgeCases) {
  EngineGuest g;
  const std::vector<Row> rows = {
      {"empty", "", 1, {""}, kNull},
      {"line end skipped to the next token", "a\nb", 0, {"a", "", "b"}, 3},
      {"line end crossed", "a\nb", 1, {"a", "b", ""}, kNull},
      {"line comment at a line end", "// note\nx", 0, {"", "x"}, 9},
      {"block comment ends where it closes", "x /* c */ y\nz", 1, {"x", "y", "z"}, 13},
      {"/*/ closes", "/*/ y", 1, {"y"}, 5},
      {"open block comment", "/* never closed", 1, {""}, kNull},
      {"braces split words", "a{b}c", 1, {"a", "{", "b", "}", "c"}, 5},
      {"brace pairs", "{{}}", 1, {"{", "{", "}", "}"}, 4},
      {"line break escape in words", "a\\nb a\\qb", 1, {"a\nb", "a\\qb"}, 9},
      {"no escapes in quotes", "\"a\\nb\" \"c\\\"", 1, {"a\\nb", "c\\"}, 11},
      {"quoted braces stay", "\"{x}\"", 1, {"{x}"}, 5},
      {"open quote ends on the terminator", "\"open", 1, {"open", ""}, kNull},
      {"1023-character word", k1023 + " x", 1, {k1023, "x"}, 1025},
      {"1024-character word", k1024 + " x", 1, {"", "x"}, 1026},
      {"2000-character quote", "\"" + k2000 + "\" x", 1, {k2000.substr(0, 1023), "x"}, 2004},
  };
  run(g, kParseTokenWithBracesAt, rows);
}

// The 1,024-byte token buffer is followed by another global: a long token stays inside it.
TEST(EngineTokens, LongTokensStayInTheTokenBuffer) {
  EngineGuest g;
  const uint32_t after = kParseTokenBuffer + kTokenSize;
  for (const uint32_t reader : {kParseTokenAt, kParseTokenWithBracesAt}) {
    for (const std::string& text : {"\"" + k2000 + "\"", std::string(3000, 'p')}) {
      g.words(after, {0xA5A5A5A5u});
      Reading read(g, text);
      read.next(reader, 1);
      EXPECT_EQ(r32(g.c, after), 0xA5A5A5A5u) << reader;
    }
  }
}

TEST(EngineTokens, SkipRoutines) {
  EngineGuest g;
  struct LineRow {
    std::string text;
    int32_t start;
    int32_t end;
  };
  for (const LineRow& r : std::vector<LineRow>{{"abc\ndef", 0, 4}, {"abc\n", 0, 4}, {"abc", 1, 3}, {"", 0, 0}}) {
    Reading read(g, r.text);
    g.words(read.position, {read.start + static_cast<uint32_t>(r.start)});
    g.call_c(kSkipRestOfLineAt, read.position);
    EXPECT_EQ(read.offset(), r.end) << r.text;
  }
  // At the end of the text the next reader reports the end.
  Reading tail(g, "last line");
  g.call_c(kSkipRestOfLineAt, tail.position);
  EXPECT_EQ(tail.next(kParseTokenAt, 1), "");
  EXPECT_EQ(tail.offset(), kNull);
  Reading used_up(g, "x");
  g.words(used_up.position, {0});
  g.call_c(kSkipRestOfLineAt, used_up.position);
  EXPECT_EQ(used_up.offset(), kNull);

  struct BraceRow {
    std::string text;
    std::string after;  // the next token
    int32_t end;
  };
  for (const BraceRow& r : std::vector<BraceRow>{{"{ a { b } c } d", "d", 13},
                                                 {"{a{b}c}d", "d", 7},
                                                 {"x y", "y", 1},  // not a brace: one token
                                                 {"{ a { b }", "", kNull}}) {
    Reading read(g, r.text);
    g.call_c(kSkipBracedSectionAt, read.position);
    EXPECT_EQ(read.offset(), r.end) << r.text;
    EXPECT_EQ(read.next(kParseTokenWithBracesAt, 1), r.after) << r.text;
  }

  // SkipWhitespace sets the flag for a line feed and never clears it.
  const uint32_t flag = g.alloc(4);
  const uint32_t text = g.put_text(" \t\n\xC8x");
  g.words(flag, {0});
  EXPECT_EQ(g.call_c<uint32_t>(kSkipWhitespaceAt, text, flag), text + 4);
  EXPECT_EQ(g.word(flag), 1);
  g.words(flag, {1});
  EXPECT_EQ(g.call_c<uint32_t>(kSkipWhitespaceAt, g.put_text("  "), flag), 0u);
  EXPECT_EQ(g.word(flag), 1);

  Reading skip(g, "\n a b");
  EXPECT_EQ(g.text_at(g.call_c<uint32_t>(kSkipTokenAt, skip.position)), "a");
  EXPECT_EQ(skip.offset(), 3);
}

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Both readers run through real files, as a caller does: with line breaks crossed, and line by
// line (skipping the rest of a line when a reader stops at its end).
TEST(EngineTokens, ReadersConsumeRealTexts) {
  int files = 0;
  for (const char* path : {"/usr/share/common-licenses/GPL-3", "/usr/include/zlib.h"}) {
    const std::string text = read_file(path);
    if (text.empty()) continue;
    ++files;
    for (const uint32_t reader : {kParseTokenAt, kParseTokenWithBracesAt}) {
      for (const uint32_t allowed : {1u, 0u}) {
        EngineGuest g;
        Reading read(g, text);
        size_t calls = 0, tokens = 0;
        while (read.offset() != kNull && calls <= 2 * text.size()) {
          ++calls;
          const std::string token = read.next(reader, allowed);
          ASSERT_LT(token.size(), kTokenSize) << path;
          if (!token.empty()) {
            ++tokens;
          } else if (allowed == 0 && read.offset() != kNull) {
            // ParseToken stays on the line feed; the other reader has already passed it.
            if (reader == kParseTokenAt) g.call_c(kSkipRestOfLineAt, read.position);
          }
        }
        EXPECT_EQ(read.offset(), kNull) << path << " " << reader << " " << allowed;
        EXPECT_GT(tokens, 100u) << path;
      }
    }
  }
  if (files == 0) GTEST_SKIP() << "neither text file is on this machine";
}

}  // namespace
}  // namespace recomp::engine::testing
