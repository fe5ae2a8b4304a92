// The script lexer's directives: definitions, references and included texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/utilities/lexer/lexer.h"
#include "engine/utilities/lexer/tests/lexer_fixture.h"

namespace recomp::engine::testing {
namespace {

using L = ScriptLexer;
using Tokens = std::vector<std::string>;

TEST(ScriptLexerDefinitions, ReferencesInPlainTokens) {
  const struct {
    std::string token, expected;
  } cases[] = {
      {"$colour", "red"},
      {"$COLOUR$", "red"},
      {"a$colour$b", "aredb"},
      {"\"a$colour$b\"", "a$colour$b"},  // quoted tokens have no references
      {"$nothing", "$nothing"},
      {"a$nothing$b", "a$nothing$b"},
      {"a$$b", "a$b"},
      {"$$b", "$b"},
      {"a$", "a$"},
      {"a$colour$b$", "a$colour$b$"},  // the name runs from the first '$' to the last
      {"\\$colour", "$colour"},        // escaped
      {"$other", "$other"},            // not a keyword: a token
  };
  for (const auto& k : cases) {
    Lexers g;
    ASSERT_TRUE(g.load("ref.txt", "$DEFINE colour red\n" + k.token + " next"));
    EXPECT_EQ(g.read_all(), (Tokens{k.expected, "next"})) << k.token;
    EXPECT_TRUE(g.printed_on(kConsole).size() == 1) << k.token;  // the end of the text only
  }
}

TEST(ScriptLexerDefinitions, ADirectiveTakesItsMissingWordsFromLaterLines) {
  Lexers g;
  ASSERT_TRUE(g.load("late.txt", "$define colour\nblue\n$colour\n$other\nword"));
  EXPECT_EQ(g.read_all(), (Tokens{"blue", "blue", "$other", "word"}));
}

TEST(ScriptLexerDefinitions, ADirectiveAtTheEndOfTheTextIsSplitThere) {
  Lexers g;
  ASSERT_TRUE(g.load("short.txt", "$define colour"));
  const std::string trace = g.trace_of([&] { EXPECT_EQ(g.read(), kEmpty); });
  EXPECT_NE(trace.find("directive at the end of the text"), std::string::npos) << trace;
  ASSERT_EQ(g.field(L::kDefinitionCount), 1);
  EXPECT_EQ(g.text_at(g.self + L::kDefinitions + ScriptDefinition::kName), "colour");
  EXPECT_EQ(g.text_at(g.self + L::kDefinitions + ScriptDefinition::kValue), "");
}

TEST(ScriptLexerDefinitions, The49thDefinitionIsDropped) {
  Lexers g;
  std::string text;
  for (int i = 0; i < 49; ++i) text += "$define n" + std::to_string(i) + " v" + std::to_string(i) + "\n";
  ASSERT_TRUE(g.load("many.txt", text + "$n47 $n48"));
  EXPECT_EQ(g.read_all(), (Tokens{"v47", "$n48"}));
  EXPECT_EQ(g.field(L::kDefinitionCount), 48);
  EXPECT_EQ(g.printed_on(kConsole).front(), "WARNING: too many definitions (36) in many.txt, one dropped\n");
}

TEST(ScriptLexerDefinitions, RewindForgetsTheDefinitions) {
  Lexers g;
  ASSERT_TRUE(g.load("again.txt", "$colour\n$define colour red\n$colour"));
  EXPECT_EQ(g.read_all(), (Tokens{"$colour", "red"}));
  recomp::call_this<void, kLexerRewind>(g.c, g.self);
  EXPECT_EQ(g.field(L::kDefinitionCount), 0);
  EXPECT_EQ(g.read_all(), (Tokens{"$colour", "red"}));
}

TEST(ScriptLexerDefinitions, AReferenceResultIsCutAt255Characters) {
  Lexers g;
  const std::string value(200, 'x'), tail(100, 'y');
  ASSERT_TRUE(g.load("long.txt", "$define long " + value + "\n$long$" + tail));
  std::string token;
  const std::string trace = g.trace_of([&] { token = g.read(); });
  EXPECT_EQ(token, value + tail.substr(0, 55));
  EXPECT_NE(trace.find("reference result cut at 255 characters"), std::string::npos) << trace;
}

// ---- included texts ----

TEST(ScriptLexerDefinitions, DefinitionsAfterTheFirstTokenOfAnIncludedTextReachTheIncluder) {
  Lexers g;
  g.write_file("inc.txt", "$define early e\nfirst\n$define late l\nsecond\n");
  ASSERT_TRUE(g.load("main.txt", "$include inc.txt\n$early $late"));
  EXPECT_EQ(g.read(), "first");
  EXPECT_EQ(g.chain_length(), 2);
  EXPECT_EQ(g.read_all(), (Tokens{"second", "$early", "l"}));
  EXPECT_EQ(g.included(g.self), 0u);
}

TEST(ScriptLexerDefinitions, ANameOnceDefinedKeepsItsValueAlongTheChain) {
  Lexers g;
  g.write_file("inc.txt", "$define colour blue\n$colour\n$define colour green\n$colour $size\n$define size big\n");
  ASSERT_TRUE(g.load("main.txt", "$define colour red\n$define size small\n$include inc.txt\n$colour $size"));
  EXPECT_EQ(g.read_all(), (Tokens{"blue", "blue", "small", "red", "small"}));
}

TEST(ScriptLexerDefinitions, PushBackReachesTheIncludedText) {
  Lexers g;
  g.write_file("inc.txt", "one two");
  ASSERT_TRUE(g.load("main.txt", "$include inc.txt\nouter"));
  EXPECT_EQ(g.read(), "one");
  g.call_this(kPushBackToken, g.self);
  EXPECT_EQ(g.field(L::kPushedBack), 0);
  EXPECT_EQ(g.read(), "one");
  EXPECT_EQ(g.read(), "two");
  EXPECT_FALSE(g.has_token(0));
  EXPECT_NE(g.included(g.self), 0u);  // a read that may not cross lines leaves it open
  EXPECT_TRUE(g.has_token(1));
  EXPECT_EQ(g.included(g.self), 0u);
  EXPECT_EQ(g.read_all(), Tokens{"outer"});
}

TEST(ScriptLexerDefinitions, AnIncludedFileThatCannotBeReadGivesOneEmptyRead) {
  Lexers g;
  ASSERT_TRUE(g.load("main.txt", "$include missing.txt\nafter"));
  EXPECT_EQ(g.read(), kEmpty);
  const std::vector<std::string> printed = g.printed_on(kConsole);
  ASSERT_GE(printed.size(), 2u);
  EXPECT_EQ(printed[0], "no file missing.txt\n");  // the file system's developer line
  EXPECT_EQ(printed[1], "could not load missing.txt\n");
  EXPECT_EQ(printed.back(), "WARNING: missing.txt: unexpected end of text\n");
  EXPECT_EQ(g.read(0), kEmpty);  // a read that may not cross lines stays in it
  EXPECT_EQ(g.read_all(), Tokens{"after"});
}

TEST(ScriptLexerDefinitions, ATextThatIncludesItselfStopsAtSixteenLexers) {
  Lexers g;
  g.write_file("self.txt", "$include self.txt\nword\n");
  ASSERT_TRUE(g.load_only("self.txt"));
  std::string first;
  const std::string trace = g.trace_of([&] { first = g.read(); });
  EXPECT_EQ(first, "word");
  EXPECT_EQ(g.chain_length(), 16);
  EXPECT_NE(trace.find("inclusion refused"), std::string::npos) << trace;
  EXPECT_EQ(g.printed_on(kConsole),
            std::vector<std::string>{"WARNING: self.txt not included in self.txt: texts nested too deep\n"});
  EXPECT_EQ(g.read_all(), Tokens(15, "word"));
  EXPECT_EQ(g.included(g.self), 0u);

  // Releasing in the middle closes the whole chain.
  recomp::call_this<void, kLexerRewind>(g.c, g.self);
  EXPECT_EQ(g.read(), "word");
  g.call_this(kRelease, g.self);
  EXPECT_EQ(g.included(g.self), 0u);
  EXPECT_EQ(g.file_blocks(), 0);  // each read buffer went back
}

}  // namespace
}  // namespace recomp::engine::testing
