// The script lexer's natives on the engine's fixture: life, loading, reading and numbers, each
// routine called at its engine address (or, without one, through its direct entry).
#include "engine/utilities/lexer/lexer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/utilities/lexer/scan.h"
#include "engine/utilities/lexer/tests/lexer_fixture.h"
#include "engine/utilities/memory/memory.h"

namespace recomp::engine::testing {
namespace {

using L = ScriptLexer;
using H = MemoryBlockHeader;

// The data addresses of tag 1's blocks, oldest first.
std::vector<uint32_t> general_blocks(EngineGuest& g) {
  std::vector<uint32_t> out;
  const uint32_t head = kMemoryTagLists + H::kSize * memory_tag::kGeneral;
  for (uint32_t b = r32(g.c, head + H::kNext); b != head && out.size() < 100; b = r32(g.c, b + H::kNext))
    out.push_back(b + H::kSize);
  return out;
}

TEST(ScriptLexer, ConstructedEmptyAndReleasedAnyNumberOfTimes) {
  Lexers g;
  for (const uint32_t f : {L::kAtEnd, L::kPushedBack, L::kIncluded, L::kIncluder, L::kPosition, L::kEnd,
                           L::kDefinitionCount, L::kLine, L::kOwnsText, L::kText})
    EXPECT_EQ(g.field(f), 0) << f;
  EXPECT_EQ(g.text_at(g.self + L::kToken), "");
  EXPECT_EQ(r32(g.c, g.self + L::kLength), 0xCDCDCDCDu);  // left as it was
  EXPECT_FALSE(g.has_token(1));
  g.call_this(kRelease, g.self);
  g.call_this(kRelease, g.self);
  EXPECT_EQ(g.read(), kEmpty);
  EXPECT_EQ(g.field(L::kAtEnd), 1);
}

TEST(ScriptLexer, LoadTextFileKeepsAGeneralMemoryCopyAndFreesTheReadBuffer) {
  Lexers g;
  ASSERT_TRUE(g.load("defs/one.txt", "alpha beta"));
  const uint32_t text = r32(g.c, g.self + L::kText);
  EXPECT_EQ(general_blocks(g), std::vector<uint32_t>{text});
  EXPECT_EQ(g.file_blocks(), 0);  // the read buffer went back
  EXPECT_EQ(g.field(L::kOwnsText), 1);
  EXPECT_EQ(g.field(L::kLength), 10);
  EXPECT_EQ(r32(g.c, g.self + L::kEnd), text + 10);
  EXPECT_EQ(g.line(), 1);
  EXPECT_EQ(g.text_at(g.self + L::kName), "defs/one.txt");
  EXPECT_EQ(g.read_all(), (std::vector<std::string>{"alpha", "beta"}));
  g.call_this(kRelease, g.self);
  EXPECT_TRUE(general_blocks(g).empty());
  EXPECT_EQ(g.text_at(g.self + L::kName), "defs/one.txt");  // kept
  EXPECT_EQ(g.field(L::kLength), 10);
}

TEST(ScriptLexer, AFileThatCannotBeReadLeavesTheLexerEmpty) {
  Lexers g;
  ASSERT_TRUE(g.load("old.txt", "old"));
  EXPECT_FALSE(g.load_only("missing.txt", 1));
  EXPECT_TRUE(g.printed_on(kConsole).empty());
  EXPECT_FALSE(g.load_only("missing.txt"));
  // The file system's own developer line comes first.
  EXPECT_EQ(g.printed_on(kConsole), (std::vector<std::string>{"no file missing.txt\n", "could not load missing.txt\n"}));
  EXPECT_TRUE(general_blocks(g).empty());  // the old text went first
  EXPECT_FALSE(g.has_token(1));
}

TEST(ScriptLexer, AGivenTextIsNotFreedAndItsNameIsCut) {
  Lexers g;
  const uint32_t text = g.put_text("given text");
  const std::string name(300, 'n');
  recomp::call_this<void, kLexerSetText>(g.c, g.self, text, 5, g.put_text(name));
  EXPECT_EQ(g.text_at(g.self + L::kName), name.substr(0, 255));
  EXPECT_EQ(g.read_all(), std::vector<std::string>{"given"});
  g.call_this(kRelease, g.self);  // FreeMemory on it would find no header and report
  EXPECT_EQ(g.text_at(text), "given text");
}

TEST(ScriptLexer, TheEndPushBackAndRewind) {
  Lexers g;
  ASSERT_TRUE(g.load("end.txt", "one\ntwo\n"));
  EXPECT_EQ(g.read(), "one");
  EXPECT_EQ(g.read(), "two");
  EXPECT_EQ(g.line(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(g.read(), kEmpty);
  EXPECT_EQ(g.field(L::kAtEnd), 1);
  EXPECT_EQ(g.printed_on(kConsole), std::vector<std::string>(2, "WARNING: end.txt: unexpected end of text\n"));
  EXPECT_FALSE(g.has_token(1));
  EXPECT_EQ(g.printed_on(kConsole).size(), 2u);

  // The token buffer still holds the last real token.
  g.call_this(kPushBackToken, g.self);
  EXPECT_TRUE(g.has_token(1));
  EXPECT_EQ(g.read(), "two");
  EXPECT_EQ(g.read(), kEmpty);

  recomp::call_this<void, kLexerRewind>(g.c, g.self);
  EXPECT_EQ(g.field(L::kAtEnd), 0);
  EXPECT_EQ(g.line(), 1);
  EXPECT_EQ(g.read_all(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ((recomp::call_this<uint32_t, kLexerAtEndOfText>(g.c, g.self)), 1u);
}

TEST(ScriptLexer, TheCurrentLineOnlyWhenReadsMayCrossIt) {
  Lexers g;
  ASSERT_TRUE(g.load("lines.txt", "x\ny"));
  const uint32_t text = r32(g.c, g.self + L::kText);
  EXPECT_EQ(g.read(), "x");
  EXPECT_FALSE(g.has_token(0));
  EXPECT_EQ(r32(g.c, g.self + L::kPosition), text + 1);  // on the line feed
  EXPECT_TRUE(g.has_token(1));
  EXPECT_EQ(g.line(), 2);

  recomp::call_this<void, kLexerRewind>(g.c, g.self);
  EXPECT_EQ(g.read(), "x");
  EXPECT_EQ(g.read(0), "y");
  EXPECT_EQ(g.line(), 1);
  EXPECT_EQ(g.printed_on(kConsole),
            std::vector<std::string>{"WARNING: line 1 of lines.txt: the line ends before its token\n"});
}

TEST(ScriptLexer, QuotedTokensAndTheirMessages) {
  Lexers g;
  ASSERT_TRUE(g.load("q.txt", "\"a b\" \"\" \"c\nd\" \"e"));
  EXPECT_EQ(g.read(), "a b");
  EXPECT_EQ(g.read(), "");
  EXPECT_EQ(g.read(), "c");
  EXPECT_EQ(g.read(), "d\"");
  EXPECT_EQ(g.read(), "e");
  EXPECT_EQ(g.printed_on(kConsole),
            (std::vector<std::string>{"WARNING: line 1 of q.txt: line feed inside a quoted token\n",
                                      "WARNING: line 2 of q.txt: quoted token not closed\n"}));
}

TEST(ScriptLexer, NumbersGoThroughTheRuntimesConversions) {
  Lexers g;
  ASSERT_TRUE(g.load("n.txt", "12 -7 +3abc x 2147483648\n1.5 -2.25e1 abc .125e1"));
  for (const int32_t expected : {12, -7, 3, 0, -2147483647 - 1})
    EXPECT_EQ(g.call_this<int32_t>(kReadInteger, g.self, 1), expected);
  for (const double expected : {1.5, -22.5, 0.0, 1.25})
    EXPECT_EQ(g.call_this<double>(kReadFloat, g.self, 1), expected);
  EXPECT_EQ((recomp::call_this<double, kLexerReadDouble>(g.c, g.self, 1)), 0.0);  // the empty text
}

// ---- real text files ----

std::string file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The host scan over the same bytes.
std::vector<std::string> host_tokens(const std::string& bytes) {
  lexer::Cursor t{{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}};
  struct : lexer::Notes {
    void note(lexer::Note, int32_t) override {}
  } quiet;
  std::array<uint8_t, lexer::kTokenBytes> token{};
  std::vector<std::string> out;
  while (auto n = lexer::next_token(t, true, token, quiet)) out.emplace_back(reinterpret_cast<char*>(token.data()), *n);
  return out;
}

TEST(ScriptLexer, WholeFilesReadAsTheScanReadsThem) {
  int files = 0;
  for (const char* path : {"/usr/share/common-licenses/GPL-3", "/usr/include/zlib.h"}) {
    const std::string bytes = file_bytes(path);
    if (bytes.empty()) continue;
    ++files;
    Lexers g;
    const std::string name = "texts/" + std::string(std::strrchr(path, '/') + 1);
    ASSERT_TRUE(g.load(name, bytes));
    const std::vector<std::string> tokens = g.read_all();
    EXPECT_EQ(tokens, host_tokens(bytes)) << path;
    for (const std::string& t : tokens) EXPECT_LE(t.size(), 255u);
    EXPECT_EQ(g.field(L::kAtEnd), 1);
    EXPECT_EQ(r32(g.c, g.self + L::kPosition), r32(g.c, g.self + L::kEnd));
    recomp::call_this<void, kLexerRewind>(g.c, g.self);
    EXPECT_EQ(g.read_all(), tokens) << path;
  }
  if (files == 0) GTEST_SKIP() << "neither text file is installed";
}

}  // namespace
}  // namespace recomp::engine::testing
