#include <gtest/gtest.h>

#include <algorithm>

#include "disc/src/disc_image.h"
#include "disc/testing/fixture_tools.h"

namespace recomp {
namespace {

using namespace recomp::testing;

std::vector<std::string> listing(const fs::path& image) {
  auto opened = open_disc_image(image);
  EXPECT_TRUE(opened) << opened.message();
  if (!opened) return {};
  std::vector<std::string> paths;
  for (const auto& f : read_iso_root(*opened)) paths.push_back(f.path);
  return paths;
}

uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The start of the record named id in the root folder of a plain image ("" for the root's own record).
size_t record_of(const std::vector<uint8_t>& image, const std::string& id) {
  const size_t root = 16 * 2048 + 156;
  if (id.empty()) return root;
  const size_t start = get32(image, root + 2) * size_t{2048}, end = start + get32(image, root + 10);
  for (size_t p = start; p + 34 <= end;) {
    if (image[p] == 0) {
      p = (p / 2048 + 1) * 2048;
      continue;
    }
    if (image[p + 32] == id.size() && std::equal(id.begin(), id.end(), image.begin() + static_cast<ptrdiff_t>(p + 33)))
      return p;
    p += image[p];
  }
  ADD_FAILURE() << "no record " << id;
  return 0;
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

class Trees : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path tree(const std::string& name) {
    fs::create_directories(dir / name);
    return dir / name;
  }
};

TEST_F(Trees, ListingsOfRealImages) {
  const fs::path t = tree("t");
  fs::create_directories(t / "INSTALL");
  write_file(t / "INSTALL" / "DATA1.HDR", seeded_bytes(100, 1));
  write_file(t / "README", std::string_view("x"));
  write_file(t / "boot.img", seeded_bytes(2048, 2));
  must_run(dir.path(), "genisoimage -quiet -V TEST -o plain.iso -hide boot.img t");
  must_run(dir.path(), "genisoimage -quiet -J -R -o jr.iso -hide boot.img t");
  must_run(dir.path(), "genisoimage -quiet -o boot.iso -b boot.img -no-emul-boot -c boot.cat -hide boot.cat "
                       "-hide boot.img t");
  const std::vector<std::string> expect = {"INSTALL/DATA1.HDR", "README"};
  EXPECT_EQ(listing(dir / "plain.iso"), expect);
  EXPECT_EQ(listing(dir / "jr.iso"), expect);
  EXPECT_EQ(listing(dir / "boot.iso"), expect);
}

TEST_F(Trees, RelaxedAndLatin1Names) {
  const fs::path t = tree("r");
  write_file(t / "MixedCase.Txt", std::string_view("m"));
  write_file(t / "trail..", std::string_view("t"));
  write_file(t / "latinx.txt", std::string_view("l"));
  must_run(dir.path(), "genisoimage -quiet -iso-level 4 -allow-lowercase -relaxed-filenames -d -N -o r.iso r");
  auto image = read_file(dir / "r.iso");
  const size_t rec = record_of(image, "latinx.txt");
  image[rec + 33] = 0xFF;  // Latin-1 bytes as the disc stores them
  image[rec + 33 + 5] = 0xE9;
  write_file(dir / "r.iso", image);
  auto names = listing(dir / "r.iso");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"MixedCase.Txt", "trail", "\xc3\xbf" "atin\xc3\xa9.txt"}));
}

TEST_F(Trees, SixteenLevelsDown) {
  fs::path p = tree("deep");
  for (int i = 1; i <= 17; ++i) {
    p /= "L" + std::to_string(i);
    fs::create_directories(p);
    write_file(p / ("F" + std::to_string(i) + ".TXT"), std::string_view("f"));
  }
  must_run(dir.path(), "xorriso -outdev deep.iso -map deep / >/dev/null 2>&1");
  const auto names = listing(dir / "deep.iso");
  ASSERT_EQ(names.size(), 16u);
  EXPECT_EQ(names.back(), "L1/L2/L3/L4/L5/L6/L7/L8/L9/L10/L11/L12/L13/L14/L15/L16/F16.TXT");
}

TEST_F(Trees, DamagedImages) {
  const fs::path t = tree("t");
  for (const char* f : {"A", "B"}) {
    fs::create_directories(t / f);
    write_file(t / f / "X", std::string_view("x"));
  }
  // Enough names for the root folder to take two sectors.
  for (int i = 0; i < 70; ++i) write_file(t / ("FILE" + std::to_string(100 + i)), std::string_view("n"));
  must_run(dir.path(), "genisoimage -quiet -o d.iso t");
  const auto good = read_file(dir / "d.iso");
  const auto full = listing(dir / "d.iso");
  ASSERT_EQ(full.size(), 72u);

  // A zero-length record mid-sector: the rest of that sector goes, the next sector is still read.
  auto zero = good;
  const size_t rec = record_of(zero, "FILE120.;1");
  ASSERT_LT(rec % 2048 + 34, 2048u);
  zero[rec] = 0;
  write_file(dir / "z.iso", zero);
  const auto z = listing(dir / "z.iso");
  EXPECT_LT(z.size(), full.size());
  EXPECT_EQ(z.back(), full.back());  // the second sector's names
  EXPECT_EQ(std::count(z.begin(), z.end(), "FILE120"), 0);

  // A folder pointing back at the root: each folder is walked once.
  auto loop = good;
  const size_t root = record_of(loop, "");
  std::copy_n(loop.begin() + static_cast<ptrdiff_t>(root + 2), 4, loop.begin() + static_cast<ptrdiff_t>(record_of(loop, "B") + 2));
  write_file(dir / "loop.iso", loop);
  const auto l = listing(dir / "loop.iso");
  EXPECT_EQ(l.size(), 71u);
  EXPECT_EQ(std::count(l.begin(), l.end(), "B/X"), 0);

  // A folder claiming 4 GiB: passed over, no huge read.
  auto huge = good;
  put32(huge, record_of(huge, "A") + 10, 0xFFFFFFFF);
  write_file(dir / "huge.iso", huge);
  const auto h = listing(dir / "huge.iso");
  EXPECT_EQ(h.size(), 71u);
  EXPECT_EQ(std::count(h.begin(), h.end(), "A/X"), 0);
}

// Names holding a separator or a NUL byte are passed over, a folder's with all it holds.
TEST_F(Trees, NamesWithSeparatorsOrNulAreRefused) {
  const fs::path t = tree("n");
  for (const char* name : {"AAAA", "BBBB", "CCCC", "DDDD", "KEEP"}) write_file(t / name, std::string_view("x"));
  fs::create_directories(t / "FOLD");
  write_file(t / "FOLD" / "INSIDE", std::string_view("i"));
  must_run(dir.path(), "genisoimage -quiet -o n.iso n");
  auto image = read_file(dir / "n.iso");
  const std::pair<const char*, char> patches[] = {{"AAAA.;1", '\0'}, {"BBBB.;1", '/'}, {"CCCC.;1", ':'},
                                                  {"DDDD.;1", '\\'}, {"FOLD", '\0'}};
  for (const auto& [id, byte] : patches) image[record_of(image, id) + 33 + 1] = static_cast<uint8_t>(byte);
  write_file(dir / "n.iso", image);
  EXPECT_EQ(listing(dir / "n.iso"), (std::vector<std::string>{"KEEP"}));
}

TEST_F(Trees, ReadingFiles) {
  const fs::path t = tree("t");
  const auto five = seeded_bytes(5000, 7);
  write_file(t / "FIVE", five);
  must_run(dir.path(), "truncate -s 64M t/BIG");
  must_run(dir.path(), "genisoimage -quiet -o f.iso t");
  auto image = open_disc_image(dir / "f.iso");
  ASSERT_TRUE(image);
  const auto files = read_iso_root(*image);
  ASSERT_EQ(files.size(), 2u);
  const IsoFile big = files[0], small = files[1];
  ASSERT_EQ(big.size, 67108864u);

  auto whole = read_iso_file(*image, big);
  ASSERT_TRUE(whole) << whole.message();
  EXPECT_EQ(whole->size(), 67108864u);
  IsoFile bigger = big;
  bigger.size += 1;
  auto refused = read_iso_file(*image, bigger);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.message(), "File too large (os error 27)");

  IsoFileReader reader = open_iso_file(std::move(*image), small);
  std::vector<uint8_t> buffer(4096), got;
  std::vector<size_t> counts;
  for (;;) {
    auto n = reader.read(buffer);
    ASSERT_TRUE(n);
    counts.push_back(*n);
    if (*n == 0) break;
    got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(*n));
  }
  EXPECT_EQ(counts, (std::vector<size_t>{2048, 2048, 904, 0}));
  EXPECT_TRUE(got == five);

  // A file that runs past the end of the image: the short-read error.
  DiscImage back = std::move(reader).release();
  IsoFile past = small;
  past.first_sector = fs::file_size(dir / "f.iso") / 2048 - 1;
  auto cut = read_iso_file(back, past);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.message(), "failed to fill whole buffer");
}

}  // namespace
}  // namespace recomp
