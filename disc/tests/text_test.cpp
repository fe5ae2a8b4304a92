#include "disc/src/text.h"

#include <gtest/gtest.h>

#include "disc/src/disc_image.h"

namespace recomp {
namespace {

TEST(Text, QuotingEscapesWhatWouldMisleadInALogLine) {
  EXPECT_EQ(quote_text(""), "\"\"");
  EXPECT_EQ(quote_text("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(quote_text(std::string("\t\r\n\0", 4)), "\"\\t\\r\\n\\0\"");
  EXPECT_EQ(quote_text("\x01\x1f\x7f"), "\"\\u{1}\\u{1f}\\u{7f}\"");
  EXPECT_EQ(quote_text("\xc2\x85\xc2\x9f\xc2\xa0\xc3\xa9"), "\"\\u{85}\\u{9f}\xc2\xa0\xc3\xa9\"");
  EXPECT_EQ(quote_text("\xff"), "\"\xef\xbf\xbd\"");
}

TEST(Text, NamesAndPathsBecomeText) {
  EXPECT_EQ(latin1_to_utf8("caf\xe9\xff"), "caf\xc3\xa9\xc3\xbf");
  EXPECT_EQ(lossy_utf8("ok\xc3\xa9"), "ok\xc3\xa9");
  EXPECT_EQ(lossy_utf8("a\xffz"), "a\xef\xbf\xbdz");
  EXPECT_EQ(lossy_utf8("\xe2\x82"), "\xef\xbf\xbd");        // cut-off sequence: one replacement
  EXPECT_EQ(lossy_utf8("\xed\xa0\x80"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");  // surrogate
  EXPECT_EQ(os_error_text(2), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(27), "File too large (os error 27)");
  EXPECT_TRUE(equals_ignoring_ascii_case("Readme.TXT", "README.txt"));
  EXPECT_FALSE(equals_ignoring_ascii_case("\xc3\xa9", "\xc3\x89"));
}

TEST(Text, Extensions) {
  struct Case {
    const char* path;
    const char* ext;  // nullptr: none
    const char* with_bin;
  };
  const Case cases[] = {
      {"disc.cue", "cue", "disc.bin"},   {"/a/b.c/disc", nullptr, "/a/b.c/disc.bin"},
      {".hidden", nullptr, ".hidden.bin"},
      {"x.tar.gz", "gz", "x.tar.bin"},   {"/games/x", nullptr, "/games/x.bin"},
      {"/games/x/", nullptr, "/games/x.bin"}, {"name.", "", "name.bin"},
  };
  for (const Case& c : cases) {
    const auto ext = path_extension(c.path);
    if (c.ext) {
      ASSERT_TRUE(ext) << c.path;
      EXPECT_EQ(*ext, c.ext) << c.path;
    } else {
      EXPECT_FALSE(ext) << c.path;
    }
    EXPECT_EQ(with_extension(c.path, "bin").native(), c.with_bin) << c.path;
  }
}

}  // namespace
}  // namespace recomp
