#include "runtime/src/host/launcher/text_case.h"

#include <gtest/gtest.h>

namespace recomp {
namespace {

TEST(TextCase, AsciiAndLatin1LettersOnly) {
  EXPECT_EQ(text_lower("Vorn 2 \xC3\x89T\xC3\x89 \xC3\x97"), "vorn 2 \xC3\xA9t\xC3\xA9 \xC3\x97");
  EXPECT_EQ(text_upper("fra \xC3\xA9\xC3\xBF\xC3\x9F \xCE\xB1"), "FRA \xC3\x89\xC3\xBF\xC3\x9F \xCE\xB1");
  EXPECT_EQ(text_upper("a\xFF" "b"), "A\xFF" "B");  // invalid bytes stay as they are
}

TEST(TextCase, TrimsUnicodeSpace) {
  EXPECT_EQ(trim_unicode_space(" \t\xC2\xA0x y\xE3\x80\x80\r\n"), "x y");
  EXPECT_EQ(trim_unicode_space("\xE2\x80\x83"), "");
  EXPECT_EQ(trim_unicode_space("\xC3\xA9"), "\xC3\xA9");
}

}  // namespace
}  // namespace recomp
