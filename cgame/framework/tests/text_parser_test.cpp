// Tests of the client game's TextParser: tokens, lines, comments, quotes and escapes, the reports
// with the text's name and line, and the file copy the parser owns.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cgame/framework/text_parser.h"
#include "modules/framework/tests/class_fixture.h"

namespace recomp::cgame::text_parser_test {
namespace {

using fw::testing::ClassGuest;
using fw::testing::Reported;
using T = TextParser;
using R = TextParserRoutines;
using X = TextParserTexts;

class ParserTest : public ::testing::Test {
 protected:
  ParserTest() {
    g.words(T::kVtable, {R::kGetClassRecord, R::kDeletingDestructor});
    g.text(kTextParserClass.name, "TextParser");
    g.text(X::kAtEnd, "end of %s");
    g.text(X::kLineEnd, "line end %d %s");
    g.text(X::kTokenTooLong, "long %d %s");
    g.text(X::kQuotedTooLong, "quoted long %d %s");
    g.text(X::kQuoteUnclosed, "unclosed %d %s");
    g.text(X::kQuoteLineFeed, "quote line feed %d %s");
    g.text(X::kQuoteExpected, "no quote %d %s");
    g.text(X::kLoadFileWhere, "LoadFile");
    g.text(X::kLoadFileFormat, "cannot read %s");
    g.error_at(kClientReportError);
    g.service(TextParserServices::kReadWholeFile, [this](CpuContext& c) {
      const std::string name = g.text_at(arg(c, 1));
      EXPECT_EQ(arg(c, 3), 0u);
      if (!files.contains(name)) {
        c.eax = static_cast<uint32_t>(-1);
      } else {
        const std::string& bytes = files[name];
        const uint32_t buffer = g.put_text(bytes);  // with the zero byte behind it
        file_buffers.push_back(buffer);
        w32(c, arg(c, 2), buffer);
        c.eax = static_cast<uint32_t>(bytes.size());
      }
      ret(c);
    });
    g.service(TextParserServices::kFreeFile, [this](CpuContext& c) {
      freed_files.push_back(arg(c, 1));
      ret(c);
    });
    g.call_c(kTextParserClass.initialiser);
    parser = g.alloc(T::kSize);
    EXPECT_EQ(g.call_this<uint32_t>(R::kConstruct, parser), parser);
  }

  void load(std::string_view text, const char* name = "cfg") {
    const uint32_t at = g.put_text(text);
    g.call_this<void>(R::kLoadText, parser, at, static_cast<int32_t>(text.size()), name ? g.put_text(name) : 0u);
  }
  bool available(bool cross) { return g.call_this<bool>(R::kTokenAvailable, parser, cross ? 1u : 0u); }
  std::string token(bool cross) { return g.text_at(g.call_this<uint32_t>(R::kGetToken, parser, cross ? 1u : 0u)); }
  std::string quoted(bool cross) {
    return g.text_at(g.call_this<uint32_t>(R::kReadQuotedToken, parser, cross ? 1u : 0u));
  }
  int32_t line() { return g.call_this<int32_t>(R::kGetLineNumber, parser); }
  uint32_t word(uint32_t offset) { return g.word(parser + offset); }

  template <class F>
  std::string report_of(F&& f) {
    try {
      f();
    } catch (const Reported& r) {
      EXPECT_EQ(r.code, 1);
      return r.text;
    }
    return "(no report)";
  }

  ClassGuest<CgameFw> g;
  uint32_t parser = 0;
  std::map<std::string, std::string> files;
  std::vector<uint32_t> file_buffers, freed_files;
};

TEST_F(ParserTest, TheLineSwitchDecidesWhetherATokenMayStandOnTheNextLine) {
  load("one two\nthree");
  EXPECT_TRUE(available(false));
  EXPECT_EQ(token(false), "one");
  EXPECT_TRUE(available(false));
  EXPECT_EQ(token(false), "two");
  EXPECT_FALSE(available(false));
  EXPECT_EQ(r8(g.c, word(T::kPosition)), '\n');
  EXPECT_EQ(line(), 1);
  EXPECT_TRUE(available(true));
  EXPECT_EQ(line(), 2);
  EXPECT_EQ(token(false), "three");
  EXPECT_FALSE(available(true));
}

TEST_F(ParserTest, SeparatorsCommentsAndEscapes) {
  struct Row {
    const char* text;
    std::vector<std::string> tokens;
  };
  const Row rows[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"word;comment\nnext", {"word", "next"}},
      {"x //c\ny", {"x", "y"}},
      {"a#b a/b", {"a#b", "a/b"}},
      {"\"a b,c;d//e\" f", {"a b,c;d//e", "f"}},
      {"\"say \\\"hi\\\"\"", {"say \"hi\""}},
      {"\"a\\nb\" c\\rd e\\tf \\\\", {"a\nb", "c\nd", "etf", "\\"}},
      {"end\\", {"end\\"}},  // a backslash as the text's last character stays
      {"\xe9x y", {"x", "y"}},  // bytes above 0x7F are white space
  };
  for (const Row& row : rows) {
    load(row.text);
    std::vector<std::string> got;
    while (available(true)) got.push_back(token(true));
    EXPECT_EQ(got, row.tokens) << row.text;
  }
}

TEST_F(ParserTest, TokensHoldAtMost255Characters) {
  const std::string long_token(255, 'k');
  load(long_token + " " + long_token + "k\n");
  EXPECT_EQ(token(true), long_token);
  EXPECT_EQ(report_of([&] { token(true); }), "long 1 cfg");
  load("\"" + long_token + "k\"");
  EXPECT_EQ(report_of([&] { token(true); }), "quoted long 1 cfg");
}

TEST_F(ParserTest, ErrorsNameTheLineAndTheText) {
  load("x\n\"abc\ndef\"");
  EXPECT_EQ(token(true), "x");
  EXPECT_EQ(report_of([&] { token(true); }), "quote line feed 2 cfg");

  load("x\n\n\"abc");  // runs to the end: the line it began on
  token(true);
  EXPECT_EQ(report_of([&] { token(true); }), "unclosed 3 cfg");

  load("a\nb");
  EXPECT_EQ(token(false), "a");
  EXPECT_EQ(report_of([&] { token(false); }), "line end 1 cfg");

  load("a,\nb");  // the comma is found as a token, the read then meets the line end
  EXPECT_EQ(token(false), "a");
  EXPECT_TRUE(available(false));
  EXPECT_EQ(report_of([&] { token(false); }), "line end 1 cfg");

  load("a ;c");
  EXPECT_EQ(token(true), "a");
  EXPECT_FALSE(available(true));
  EXPECT_EQ(report_of([&] { token(true); }), "end of cfg");

  load("word", nullptr);  // no name: the empty text
  EXPECT_EQ(report_of([&] { quoted(true); }), "no quote 1 ");

  load("\"");  // an opening quote at the very end: not read past the text
  EXPECT_EQ(report_of([&] { token(true); }), "unclosed 1 cfg");
}

TEST_F(ParserTest, ResetGoesBackToTheFirstToken) {
  load("first\nsecond third");
  token(true);
  token(true);
  EXPECT_EQ(line(), 2);
  g.call_this<void>(R::kReset, parser);
  EXPECT_EQ(line(), 1);
  EXPECT_EQ(token(true), "first");
}

TEST_F(ParserTest, LoadFileKeepsACopyThatCloseFrees) {
  files["defs.txt"] = "alpha beta";
  g.call_this<void>(R::kLoadFile, parser, g.put_text("defs.txt"));
  ASSERT_EQ(g.allocations.size(), 1u);
  const uint32_t copy = g.allocations[0].block;
  EXPECT_EQ(word(T::kStart), copy);
  EXPECT_EQ(word(T::kEnd), copy + 10);
  EXPECT_EQ(word(T::kLength), 10u);
  EXPECT_EQ(r8(g.c, parser + T::kOwnsText), 1u);
  EXPECT_EQ(freed_files, file_buffers);
  EXPECT_EQ(g.text_at(g.word(g.word(parser + T::kName))), "defs.txt");
  EXPECT_EQ(token(true), "alpha");
  EXPECT_EQ(token(true), "beta");
  EXPECT_FALSE(available(true));

  g.call_this<void>(R::kDestruct, parser);
  EXPECT_EQ(g.releases, (std::vector<uint32_t>{copy}));
  EXPECT_EQ(g.word(parser), CgameFw::kClass.root_vtable);
  EXPECT_EQ(g.word(parser + T::kName), 0u);

  // A text the caller keeps is not freed.
  const uint32_t other = g.call_c<uint32_t>(R::kFactory);
  ASSERT_NE(other, 0u);
  EXPECT_EQ(g.allocations.back().size, T::kSize + 4);
  EXPECT_EQ(g.word(other), T::kVtable);
  parser = other;
  load("text");
  EXPECT_EQ(g.call_this<uint32_t>(R::kDeletingDestructor, parser, 1u), parser);
  EXPECT_EQ(g.releases, (std::vector<uint32_t>{copy, other - 4}));
}

TEST_F(ParserTest, AnEmptyFileHasNoTokenAndAMissingOneIsAClassError) {
  files["empty"] = "";
  g.call_this<void>(R::kLoadFile, parser, g.put_text("empty"));
  EXPECT_FALSE(available(true));
  const std::string text = report_of([&] { g.call_this<void>(R::kLoadFile, parser, g.put_text("missing.cfg")); });
  EXPECT_TRUE(text.ends_with("|LoadFile|cannot read missing.cfg")) << text;
}

TEST_F(ParserTest, TheClassIsRegisteredAndItsRecordLeavesOnce) {
  const uint32_t record = kTextParserClass.record;
  EXPECT_EQ(g.word(record + fw::ClassRecord::kName), kTextParserClass.name);
  EXPECT_EQ(g.word(record + fw::ClassRecord::kFactory), R::kFactory);
  EXPECT_EQ(g.word(record + fw::ClassRecord::kInstanceSize), T::kSize);
  EXPECT_EQ(g.call_this<uint32_t>(R::kGetClassRecord, parser), record);
  const size_t before = g.ring().size();
  g.call_c(kTextParserClass.exit);
  g.call_c(kTextParserClass.exit);
  EXPECT_EQ(g.ring().size(), before - 1);
  EXPECT_EQ(r8(g.c, kTextParserClass.guard) & 1, 1);
}

}  // namespace
}  // namespace recomp::cgame::text_parser_test
