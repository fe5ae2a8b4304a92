// Tests of tokenizer.h over the module profiles.
#include <cstdint>
#include <string>
#include <vector>

#include "cgame/framework/profile.h"
#include "game/framework/profile.h"
#include "modules/framework/testing/module_guest.h"
#include "modules/framework/tokenizer.h"

namespace recomp::fw::testing {
namespace {

// A text in guest memory and the caller's word holding the read position.
template <class P>
struct Reading {
  Reading(ModuleGuest<P>& guest, const std::string& text)
      : g(guest), start(guest.put_text(text)), position(guest.alloc(4)) {
    g.words(position, {start});
  }
  uint32_t at() const { return r32(g.c, position); }

  // Calls the reader until the position is null; every token, the last (empty) one included.
  std::vector<std::string> all(uint32_t reader, uint32_t allowed) {
    std::vector<std::string> tokens;
    for (int i = 0; i < 16; ++i) {
      last = g.template call_c<uint32_t>(reader, position, allowed);
      tokens.push_back(g.text_at(last));
      if (at() == 0) break;
    }
    return tokens;
  }

  ModuleGuest<P>& g;
  uint32_t start;
  uint32_t position;
  uint32_t last = 0;
};

template <class P>
class TokenizerTest : public ::testing::Test {};
using TokenizerProfiles = ::testing::Types<game::GameFw, cgame::CgameFw>;
TYPED_TEST_SUITE(TokenizerTest, TokenizerProfiles);

using Tokens = std::vector<std::string>;

TYPED_TEST(TokenizerTest, ParseTextTokenSplitsWordsQuotesBracesAndComments) {
  ModuleGuest<TypeParam> g;
  const auto& t = TypeParam::kTokenizer;
  struct Row {
    std::string text;
    uint32_t allowed;
    Tokens tokens;
  };
  const std::string a1023(1023, 'a');
  const Row rows[] = {
      {"classname \"func door\" {x}", 1, {"classname", "func door", "{", "x", "}", ""}},
      {"w{x}", 1, {"w", "{", "x", "}", ""}},
      {"{{", 1, {"{", "{", ""}},
      {"a\\nb a\\qb", 1, {"a\nb", "a\\qb", ""}},  // only "\n" is an escape, and only in words
      {"\"say \\\"hi\\\"\"", 1, {"say \\", "hi\\\"\"", ""}},
      {"a // c\nb", 1, {"a", "b", ""}},
      {"a // c\nb", 0, {"a", "", "b", ""}},  // the next token lies on a later line
      {"key\nvalue", 0, {"key", "", "value", ""}},
      {"a /* x\n y */ b", 0, {"a", "b", ""}},  // a line break inside a comment is not crossed
      {"/*/ b", 1, {"b", ""}},                 // "/*/" is a whole comment
      {"/* open", 1, {""}},
      {"a//b", 1, {"a//b", ""}},
      {"ab\xE9" "cd \xE9x", 1, {"ab", "cd", "x", ""}},  // 0x80-0xFF are blanks
      {"\"a b\" c \"\"", 1, {"a b", "c", "", ""}},
      {" \t\n ", 1, {""}},
      {a1023 + " z", 1, {a1023, "z", ""}},
      {a1023 + "a z", 1, {"", "z", ""}},  // 1,024 characters: dropped, read on behind it
      {a1023 + "\\n z", 1, {"", "z", ""}},
      {"\"" + std::string(2000, 'q') + "\" z", 1, {std::string(1023, 'q'), "z", ""}},
  };
  for (const Row& r : rows) {
    Reading<TypeParam> reading(g, r.text);
    EXPECT_EQ(reading.all(t.parse_text_token, r.allowed), r.tokens) << r.text.substr(0, 40);
    EXPECT_EQ(reading.last, t.token_buffer);
  }
}

TYPED_TEST(TokenizerTest, ParseTextTokenPositions) {
  ModuleGuest<TypeParam> g;
  const uint32_t parse = TypeParam::kTokenizer.parse_text_token;

  // Stopped at a later line: on the first byte of that line's token.
  Reading<TypeParam> lines(g, "key  \n  value");
  g.template call_c<uint32_t>(parse, lines.position, 0u);
  EXPECT_EQ(lines.at(), lines.start + 3);
  EXPECT_EQ(g.text_at(g.template call_c<uint32_t>(parse, lines.position, 0u)), "");
  EXPECT_EQ(lines.at(), lines.start + 8);

  // A quote that runs into the terminator leaves the position on it; the next call ends the text.
  Reading<TypeParam> open(g, "\"abc");
  EXPECT_EQ(g.text_at(g.template call_c<uint32_t>(parse, open.position, 1u)), "abc");
  EXPECT_EQ(open.at(), open.start + 4);
  EXPECT_EQ(open.all(parse, 1), Tokens{""});

  // A brace ends a word without being read.
  Reading<TypeParam> brace(g, "ab}");
  g.template call_c<uint32_t>(parse, brace.position, 1u);
  EXPECT_EQ(brace.at(), brace.start + 2);

  // A used-up text stays used up.
  w32(g.c, open.position, 0);
  EXPECT_EQ(g.text_at(g.template call_c<uint32_t>(parse, open.position, 1u)), "");
  EXPECT_EQ(open.at(), 0u);
}

TYPED_TEST(TokenizerTest, SkipTextBlanksReportsCrossedLines) {
  ModuleGuest<TypeParam> g;
  const uint32_t skip = TypeParam::kTokenizer.skip_text_blanks;
  const uint32_t flag = g.alloc(4);
  struct Row {
    std::string text;
    int32_t offset;  // -1: null
    uint32_t flag;
  };
  const Row rows[] = {{" \t\n\x80\xFFx", 5, 1}, {"x", 0, 7}, {" \t ", -1, 7}, {"\n", -1, 1}};
  for (const Row& r : rows) {
    g.words(flag, {7});
    const uint32_t text = g.put_text(r.text);
    const uint32_t got = g.template call_c<uint32_t>(skip, text, flag);
    EXPECT_EQ(got, r.offset < 0 ? 0u : text + static_cast<uint32_t>(r.offset)) << r.text;
    EXPECT_EQ(r32(g.c, flag), r.flag) << r.text;
  }
}

// Game only: the tokenizer with escapes in quotes and no braces.
TEST(GameTokenizer, TextTokenizerKnowsEscapesAndSkipsTheRestOfACommentLine) {
  ModuleGuest<game::GameFw> g;
  const auto& t = game::GameFw::kTokenizer;
  g.text(t.empty_text, "");
  struct Row {
    std::string text;
    Tokens tokens;
  };
  const std::string a1023(1023, 'a');
  const Row rows[] = {
      {"\"say \\\"hi\\\"\"", {"say \"hi\"", ""}},
      {"\"a\\nb\" c\\nd", {"a\nb", "c\\nd", ""}},  // "\n" is an escape in quotes only
      {"/* note */ word\nnext", {"next", ""}},
      {"/*/ b\nc", {"c", ""}},
      {"w{x} a//b", {"w{x}", "a//b", ""}},
      {"ab\xE9" "cd", {"ab", "cd", ""}},
      {"\"abc", {"abc", ""}},
      {a1023 + " z", {a1023, "z", ""}},
      {a1023 + "a z", {"", "z", ""}},
      {"\"" + std::string(2000, 'q') + "\\\"\" z", {std::string(1023, 'q'), "z", ""}},
  };
  for (const Row& r : rows) {
    Reading<game::GameFw> reading(g, r.text);
    EXPECT_EQ(reading.all(t.read_text_token, 1), r.tokens) << r.text.substr(0, 40);
    EXPECT_EQ(reading.last, t.empty_text);  // the end of the text gives the empty text
  }
}

TEST(GameTokenizer, TextTokenizerStopsOnTheLineBreak) {
  ModuleGuest<game::GameFw> g;
  const auto& t = game::GameFw::kTokenizer;
  Reading<game::GameFw> reading(g, "a  \nb");
  EXPECT_EQ(g.text_at(g.call_c<uint32_t>(t.text_tokenizer, reading.position, 0u)), "a");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(g.call_c<uint32_t>(t.text_tokenizer, reading.position, 0u), t.empty_text);
    EXPECT_EQ(reading.at(), reading.start + 3);
  }
  EXPECT_EQ(reading.all(t.text_tokenizer, 1), (Tokens{"b", ""}));
}

}  // namespace
}  // namespace recomp::fw::testing
