#include "runtime/src/loader/command_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace recomp {
namespace {

using Words = std::vector<std::string_view>;

TEST(SplitCommandTemplate, Cases) {
  const RendererChoice set_caps[] = {{"+SET", "capitals"}};
  const LanguageChoice r_mode[] = {{"r_mode", "mode"}};
  const LanguageChoice accented[] = {{"\xC3\xA9t\xC3\xA9", "summer"}};  // "été"
  struct Case {
    const char* name;
    std::string_view text;
    std::span<const RendererChoice> renderers;
    std::span<const LanguageChoice> languages;
    Words expected;
  };
  const Case cases[] = {
      {"tabs", "a\tb\t\tc", {}, {}, {"a", "b", "c"}},
      {"runs of blanks", "  a   b c  ", {}, {}, {"a", "b", "c"}},
      {"line breaks and U+3000", "a\r\nb\xE3\x80\x80" "c", {}, {}, {"a", "b", "c"}},
      {"no-break space and U+2028", "a\xC2\xA0" "b\xE2\x80\xA8" "c", {}, {}, {"a", "b", "c"}},
      {"U+200B is no white space", "a\xE2\x80\x8B" "b", {}, {}, {"a\xE2\x80\x8B" "b"}},
      {"empty", "", {}, {}, {}},
      {"white space only", " \t\n\xE2\x80\x83", {}, {}, {}},
      {"capitals drop every +set", "+set a +Set b +set", set_caps, {}, {"a", "b"}},
      {"a comma keeps the word", "r_mode, r_mode x", {}, r_mode, {"r_mode,", "x"}},
      {"longer word kept", "r_modes", {}, r_mode, {"r_modes"}},
      {"non-ASCII compared exactly", "\xC3\x89T\xC3\x89 \xC3\xA9T\xC3\xA9 \xC3\xA9t\xC3\xA9", {}, accented,
       {"\xC3\x89T\xC3\x89"}},
      {"invalid bytes stay in words", "a\xFF b", {}, {}, {"a\xFF", "b"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(split_command_template(c.text, c.renderers, c.languages), c.expected) << c.name;
  }
}

TEST(SplitCommandTemplate, WordsAreViewsOfTheTemplate) {
  const std::string text = "vorn2.exe +set r_mode -1";
  const Words words = split_command_template(text, {}, {});
  ASSERT_EQ(words.size(), 4u);
  EXPECT_EQ(words[1].data(), text.data() + 10);
}

}  // namespace
}  // namespace recomp
