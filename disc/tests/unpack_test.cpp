#include "disc/src/unpack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "disc/src/disc_image.h"
#include "disc/testing/fixture_tools.h"

namespace recomp {
namespace {

using namespace recomp::testing;

// Every file under root, relative path to bytes.
std::map<std::string, std::vector<uint8_t>> tree_of(const fs::path& root) {
  std::map<std::string, std::vector<uint8_t>> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = read_file(e.path());
  return out;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string message_of(const Result<void>& r) { return r ? "ok" : r.message(); }

class Unpack : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "t" / "SUB");
    write_file(dir / "t" / "A.BIN", seeded_bytes(3 << 20, 1));
    write_file(dir / "t" / "EMPTY", std::vector<uint8_t>{});
    write_file(dir / "t" / "SUB" / "LAST.TXT", seeded_bytes(10000, 2, true));
    must_run(dir.path(), "genisoimage -quiet -o plain.iso t");
  }
  TempDir dir;
};

TEST_F(Unpack, WritesTheTreeWithProgress) {
  std::vector<std::pair<uint64_t, uint64_t>> calls;
  const fs::path dest = dir / "out" / "game";
  ASSERT_EQ(message_of(unpack_disc_image_into(dir / "plain.iso", dest,
                                              [&](uint64_t d, uint64_t t) { calls.emplace_back(d, t); })),
            "ok");
  EXPECT_EQ(tree_of(dest), tree_of(dir / "t"));
  EXPECT_FALSE(fs::exists(dest / ".recomp-staging"));
  EXPECT_FALSE(fs::exists(dir / "out" / "game.unpacking"));
  const uint64_t total = (3 << 20) + 10000;
  ASSERT_EQ(calls.size(), 3u);  // once per file
  EXPECT_EQ(calls[0], std::make_pair(uint64_t{3 << 20}, total));
  EXPECT_EQ(calls[1], std::make_pair(uint64_t{3 << 20}, total));  // the empty file: unchanged count
  EXPECT_EQ(calls[2], std::make_pair(total, total));
}

TEST_F(Unpack, FailureThenRetry) {
  auto image = read_file(dir / "plain.iso");
  auto opened = open_disc_image(dir / "plain.iso");
  ASSERT_TRUE(opened);
  const auto files = read_iso_root(*opened);
  const IsoFile last = files.back();
  ASSERT_EQ(last.path, "SUB/LAST.TXT");
  image.resize(last.first_sector * 2048 + 4096);
  write_file(dir / "cut.iso", image);
  const fs::path dest = dir / "game";
  EXPECT_EQ(message_of(unpack_disc_image_into(dir / "cut.iso", dest, nullptr)),
            "The image ends early or can't be read at SUB/LAST.TXT: failed to fill whole buffer");
  EXPECT_TRUE(fs::exists(dir / "game.unpacking" / ".recomp-staging"));
  EXPECT_FALSE(fs::exists(dest));
  write_file(dir / "game.unpacking" / "STALE", std::string_view("left from before"));
  EXPECT_EQ(message_of(unpack_disc_image_into(dir / "plain.iso", dest, nullptr)), "ok");
  EXPECT_EQ(tree_of(dest), tree_of(dir / "t"));
}

TEST_F(Unpack, StagingThatIsNotOursIsLeftAlone) {
  const fs::path dest = dir / "game";
  fs::create_directories(dir / "game.unpacking");
  write_file(dir / "game.unpacking" / "mine", std::string_view("user data"));
  const std::string in_the_way = (dir / "game.unpacking").string() + " is in the way: it holds other files. Move or delete it.";
  EXPECT_EQ(message_of(unpack_disc_image_into(dir / "plain.iso", dest, nullptr)), in_the_way);
  EXPECT_EQ(read_file(dir / "game.unpacking" / "mine").size(), 9u);
  // A link named like the staging folder, pointing at a folder that even holds a marker.
  fs::remove_all(dir / "game.unpacking");
  fs::create_directories(dir / "elsewhere");
  write_file(dir / "elsewhere" / ".recomp-staging", std::string_view(""));
  fs::create_directory_symlink(dir / "elsewhere", dir / "game.unpacking");
  EXPECT_EQ(message_of(unpack_disc_image_into(dir / "plain.iso", dest, nullptr)), in_the_way);
  EXPECT_TRUE(fs::is_symlink(dir / "game.unpacking"));
  EXPECT_TRUE(fs::exists(dir / "elsewhere" / ".recomp-staging"));
}

TEST_F(Unpack, CraftedNamesStayInside) {
  // Same-length identifiers rewritten in place: "..", "A/B", "C:X", "...", "\".
  fs::remove_all(dir / "t");
  fs::create_directories(dir / "t");
  for (const char* n : {"N1", "N22", "N33", "N44", "N5", "OK"}) write_file(dir / "t" / n, std::string_view("data"));
  must_run(dir.path(), "genisoimage -quiet -N -o crafted.iso t");
  auto image = read_file(dir / "crafted.iso");
  const auto rename = [&](const std::string& from, const std::string& to) {
    auto at = std::search(image.begin() + 17 * 2048, image.end(), from.begin(), from.end());
    ASSERT_NE(at, image.end()) << from;
    std::copy(to.begin(), to.end(), at);
  };
  rename("N1", "..");
  rename("N22", "A/B");
  rename("N33", "C:X");
  rename("N44", "...");
  rename("N5", "\\.");
  write_file(dir / "crafted.iso", image);
  fs::create_directories(dir / "parent");
  const auto before = names_in(dir.path());
  EXPECT_EQ(message_of(unpack_disc_image_into(dir / "crafted.iso", dir / "parent" / "game", nullptr)), "ok");
  EXPECT_EQ(names_in(dir.path()), before);
  EXPECT_EQ(names_in(dir / "parent"), std::vector<std::string>{"game"});
  EXPECT_EQ(names_in(dir / "parent" / "game"), std::vector<std::string>{"OK"});
}

TEST_F(Unpack, UnreadableRootEndsWithTheRenameMessage) {
  auto image = read_file(dir / "plain.iso");
  const size_t root = 16 * 2048 + 156;
  image[root + 5] = 0x7F;  // the root folder's extent far past the end
  write_file(dir / "noroot.iso", image);
  EXPECT_EQ(message_of(unpack_disc_image_into(dir / "noroot.iso", dir / "game", nullptr)),
            "The disc couldn't be unpacked into " + (dir / "game").string() + ": No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(dir / "game.unpacking"));
}

class Copy : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(Copy, CopiesRegularFilesOnly) {
  const fs::path src = dir / "disc";
  fs::path deep = src;
  for (int i = 1; i <= 17; ++i) {
    deep /= "L" + std::to_string(i);
    fs::create_directories(deep);
    write_file(deep / "f", std::string_view("level"));
  }
  write_file(src / "ro.txt", std::string_view("read only"));
  ::chmod((src / "ro.txt").c_str(), 0444);
  write_file(src / "suid", std::string_view("x"));
  ::chmod((src / "suid").c_str(), 04755);
  fs::create_directory_symlink("/", src / "root-link");
  fs::create_symlink(src / "loop-b", src / "loop-a");
  fs::create_symlink(src / "loop-a", src / "loop-b");
  fs::create_directory_symlink(src, src / "L1" / "back");
  ASSERT_EQ(::mkfifo((src / "pipe").c_str(), 0644), 0);

  std::vector<std::pair<uint64_t, uint64_t>> calls;
  const fs::path dest = dir / "game";
  ASSERT_EQ(message_of(copy_mounted_disc_into(src, dest, [&](uint64_t d, uint64_t t) { calls.emplace_back(d, t); })),
            "ok");
  const auto copied = tree_of(dest);
  EXPECT_EQ(copied.size(), 18u);  // 16 levels of "f", ro.txt, suid
  EXPECT_TRUE(copied.count("L1/L2/L3/L4/L5/L6/L7/L8/L9/L10/L11/L12/L13/L14/L15/L16/f"));
  EXPECT_FALSE(fs::exists(dest / "L1/L2/L3/L4/L5/L6/L7/L8/L9/L10/L11/L12/L13/L14/L15/L16/L17"));
  EXPECT_FALSE(fs::exists(dest / "root-link"));
  EXPECT_FALSE(fs::exists(dest / "pipe"));
  EXPECT_FALSE(fs::exists(dest / ".recomp-staging"));
  EXPECT_EQ(fs::status(dest / "ro.txt").permissions() & fs::perms::all, fs::perms(0666));
  EXPECT_EQ(fs::status(dest / "suid").permissions() & fs::perms::mask, fs::perms(0777));
  ASSERT_EQ(calls.size(), 18u);
  EXPECT_EQ(calls.back().first, calls.back().second);
}

TEST_F(Copy, EmptySourceAndUnreadableSource) {
  fs::create_directories(dir / "empty" / "sub");
  EXPECT_EQ(message_of(copy_mounted_disc_into(dir / "empty", dir / "game", nullptr)),
            "The game couldn't be copied into " + (dir / "game").string() + ": No such file or directory (os error 2)");
  EXPECT_EQ(message_of(copy_mounted_disc_into(dir / "absent", dir / "game", nullptr)),
            (dir / "absent").string() + " can't be read: No such file or directory (os error 2)");
}

TEST_F(Copy, MountedDiscCopiesByteForByte) {
  fs::create_directories(dir / "t" / "sub");
  write_file(dir / "t" / "a.bin", seeded_bytes(200000, 5));
  write_file(dir / "t" / "sub" / "b.txt", seeded_bytes(3000, 6, true));
  must_run(dir.path(), "genisoimage -quiet -J -R -o disc.iso t");
  fs::create_directories(dir / "mnt");
  if (::access("/dev/fuse", R_OK | W_OK) != 0 || run_in(dir.path(), "fuseiso disc.iso mnt") != 0)
    GTEST_SKIP() << "no FUSE on this machine";
  const auto result = copy_mounted_disc_into(dir / "mnt", dir / "game", nullptr);
  run_in(dir.path(), "fusermount -u mnt");
  ASSERT_EQ(message_of(result), "ok");
  must_run(dir.path(), "diff -r t game");
}

}  // namespace
}  // namespace recomp
