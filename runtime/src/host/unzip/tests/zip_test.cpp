#include "runtime/src/host/unzip/zip.h"

#include <gtest/gtest.h>

#include "disc/testing/fixture_tools.h"

namespace recomp {
namespace {

using namespace recomp::testing;

std::string extract_message(const std::vector<uint8_t>& zip, const std::string& name, uint64_t limit = 1 << 26) {
  auto r = zip_extract(zip, name, limit);
  if (!r) return r.message();
  return r->has_value() ? "ok" : "none";
}

class ZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    big = seeded_bytes(40000, 1, true);
    noise = seeded_bytes(5000, 2);
    fs::create_directories(dir / "docs");
    write_file(dir / "docs" / "README.txt", big);
    write_file(dir / "noise.bin", noise);
  }
  std::vector<uint8_t> make(const std::string& command, const std::string& zip) {
    must_run(dir.path(), command);
    return read_file(dir / zip);
  }
  TempDir dir;
  std::vector<uint8_t> big, noise;
};

TEST_F(ZipTest, ReadsWhatRealToolsWrite) {
  struct Case {
    const char* command;
    const char* zip;
  };
  const Case cases[] = {
      {"zip -qr p.zip docs noise.bin", "p.zip"},
      {"zip -q0r p.zip docs noise.bin", "p.zip"},
      {"zip -qr -fd p.zip docs noise.bin", "p.zip"},
      {"zip -qr p.zip docs noise.bin && printf 'PK\\005\\006 comment' | zip -qz p.zip", "p.zip"},
      {"zip -qr p.zip docs noise.bin && head -c 100 /dev/urandom > stub && cat stub p.zip > s.zip", "s.zip"},
      {"zip -qr p.zip docs noise.bin && head -c 100 /dev/urandom > stub && cat stub p.zip > s.zip && zip -qA s.zip",
       "s.zip"},
      {"7z a -tzip -mm=Deflate -mx=9 p.zip docs noise.bin >/dev/null", "p.zip"},
  };
  for (const Case& c : cases) {
    std::error_code ec;
    fs::remove(dir / "p.zip", ec);
    fs::remove(dir / "s.zip", ec);
    const auto zip = make(c.command, c.zip);
    auto names = zip_list(zip);
    ASSERT_TRUE(names) << c.command << ": " << names.message();
    EXPECT_EQ(*names, (std::vector<std::string>{"README.txt", "noise.bin"})) << c.command;
    auto readme = zip_extract(zip, "Readme.TXT", 1 << 26);
    ASSERT_TRUE(readme && readme->has_value()) << c.command;
    EXPECT_TRUE(**readme == big) << c.command;
    auto n = zip_extract(zip, "NOISE.BIN", 1 << 26);
    ASSERT_TRUE(n && n->has_value()) << c.command;
    EXPECT_TRUE(**n == noise) << c.command;
    EXPECT_EQ(extract_message(zip, "docs"), "none") << c.command;
  }
}

TEST_F(ZipTest, RefusalsCarryTheirMessages) {
  EXPECT_EQ(extract_message(make("zip -qr -fz z64.zip docs", "z64.zip"), "README.txt"),
            "the zip is cut short or damaged");
  EXPECT_EQ(extract_message(make("zip -qr -P pw enc.zip docs", "enc.zip"), "readme.txt"),
            "readme.txt in the zip is encrypted");
  EXPECT_EQ(extract_message(make("zip -qr -Z bzip2 bz.zip docs", "bz.zip"), "README.txt"),
            "README.txt in the zip is packed in a way this can't read");
  EXPECT_EQ(extract_message(make("7z a -tzip -mm=Deflate64 d64.zip docs >/dev/null", "d64.zip"), "README.txt"),
            "README.txt in the zip is packed in a way this can't read");
  EXPECT_EQ(extract_message(make("7z a -tzip -mm=LZMA lz.zip docs >/dev/null", "lz.zip"), "README.txt"),
            "README.txt in the zip is packed in a way this can't read");
  const auto plain = make("zip -qr p.zip docs", "p.zip");
  EXPECT_EQ(extract_message(plain, "README.txt", big.size()), "ok");
  EXPECT_EQ(extract_message(plain, "README.txt", big.size() - 1), "README.txt in the zip is too big");
  EXPECT_EQ(extract_message({}, "x"), "the zip is cut short or damaged");
}

// Truncations and flips never crash and always answer one of the reader's messages.
TEST_F(ZipTest, DamageGivesAKnownMessage) {
  const auto zip = make("zip -qr p.zip docs noise.bin", "p.zip");
  const auto known = [](const std::string& m) {
    return m == "ok" || m == "none" || m == "the zip is cut short or damaged" ||
           m.find(" in the zip is ") != std::string::npos || m.find("deflate") != std::string::npos ||
           m == "bad stored block" || m == "stored block ends early" || m == "repeat with nothing before" ||
           m == "too many code lengths" || m == "bad length" || m == "bad distance";
  };
  for (size_t cut = 0; cut < zip.size(); cut += 301) {
    const std::vector<uint8_t> part(zip.begin(), zip.begin() + static_cast<ptrdiff_t>(cut));
    const std::string m = extract_message(part, "README.txt");
    EXPECT_EQ(m, "the zip is cut short or damaged") << cut;
  }
  for (size_t at = 0; at < zip.size(); at += 37) {
    auto flipped = zip;
    flipped[at] ^= 0x55;
    for (const char* name : {"README.txt", "noise.bin"}) EXPECT_TRUE(known(extract_message(flipped, name))) << at;
    (void)zip_list(flipped);
  }
  // A flip in the method field of the central entry: a method this can't read.
  auto method = zip;
  // The central entry of docs/README.txt: its name sits 46 bytes in.
  const std::string needle = "PK\x01\x02";
  size_t central = 0;
  for (size_t p = 0; p + 60 < zip.size(); ++p)
    if (std::equal(needle.begin(), needle.end(), zip.begin() + static_cast<ptrdiff_t>(p)) &&
        std::string(zip.begin() + static_cast<ptrdiff_t>(p + 46), zip.begin() + static_cast<ptrdiff_t>(p + 61)) ==
            "docs/README.txt")
      central = p;
  ASSERT_NE(central, 0u);
  method[central + 10] = 99;
  EXPECT_EQ(extract_message(method, "README.txt"), "README.txt in the zip is packed in a way this can't read");
  auto flags = zip;
  flags[central + 8] |= 1;
  EXPECT_EQ(extract_message(flags, "README.txt"), "README.txt in the zip is encrypted");
}

}  // namespace
}  // namespace recomp
