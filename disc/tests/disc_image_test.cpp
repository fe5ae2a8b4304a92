#include "disc/src/disc_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "disc/testing/fixture_tools.h"

namespace recomp {
namespace {

using namespace recomp::testing;

// One plain image and its raw-sector forms, made once.
class Images : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    dir = new TempDir;
    const fs::path d = dir->path();
    fs::create_directories(d / "tree" / "INSTALL");
    write_file(d / "tree" / "INSTALL" / "DATA1.HDR", seeded_bytes(5000, 1));
    write_file(d / "tree" / "README", std::string_view("read me\n"));
    must_run(d, "genisoimage -quiet -V TEST -o plain.iso tree");
    const std::string raw = python() + " " + quoted(source_file("disc/tests/raw_sectors.py")) + " plain.iso ";
    must_run(d, raw + "mode1.bin mode1 && " + raw + "mode2.bin mode2 && " + raw + "m2336.bin mode2-2336 && " + raw +
                    "m2448.bin mode1-2448");
  }
  static void TearDownTestSuite() { delete dir; }
  static fs::path write_cue(const fs::path& sheet, const std::string& file, const std::string& mode) {
    write_file(sheet, "FILE \"" + file + "\" BINARY\n  TRACK 01 " + mode + "\n    INDEX 01 00:00:00\n");
    return sheet;
  }
  static std::string open_result(const fs::path& p) {
    auto r = open_disc_image(p);
    if (!r) return r.message();
    return std::to_string(r->sector_size()) + "/" + std::to_string(r->user_offset());
  }
  static TempDir* dir;
};
TempDir* Images::dir = nullptr;

TEST_F(Images, FindsEachSectorLayout) {
  const fs::path d = dir->path();
  // Each raw form reads back to the plain image with independent readers.
  must_run(d, "bchunk mode1.bin " + quoted(write_cue(d / "check.cue", "mode1.bin", "MODE1/2352")) +
                  " b1 && cmp b101.iso plain.iso");
  must_run(d, "for f in mode2 m2336; do iat $f.bin $f.check >/dev/null && cmp $f.check plain.iso; done");
  write_cue(d / "m1.cue", "mode1.bin", "MODE1/2352");
  write_cue(d / "m2.cue", "mode2.bin", "MODE2/2352");
  write_cue(d / "m3.cue", "m2336.bin", "MODE2/2336");
  fs::copy_file(d / "mode1.bin", d / "disc.img", fs::copy_options::overwrite_existing);
  write_file(d / "disc.ccd", std::string_view("[CloneCD]\n"));
  EXPECT_EQ(open_result(d / "plain.iso"), "2048/0");
  EXPECT_EQ(open_result(d / "m1.cue"), "2352/16");
  EXPECT_EQ(open_result(d / "m2.cue"), "2352/24");
  EXPECT_EQ(open_result(d / "m3.cue"), "2336/8");
  EXPECT_EQ(open_result(d / "disc.ccd"), "2352/16");
  EXPECT_EQ(open_result(d / "m2448.bin"), (d / "m2448.bin").string() + " isn't a CD image this can read");
  // Too short to hold sector 16 in any layout.
  auto head = read_file(d / "plain.iso");
  head.resize(16 * 2048);
  write_file(d / "short.iso", head);
  EXPECT_EQ(open_result(d / "short.iso"), (d / "short.iso").string() + " isn't a CD image this can read");
  EXPECT_EQ(open_result(d / "missing.iso"),
            (d / "missing.iso").string() + " can't be opened: No such file or directory (os error 2)");
  // Every layout lists the same files with the same bytes.
  for (const char* p : {"plain.iso", "m1.cue", "m2.cue", "m3.cue"}) {
    auto image = open_disc_image(d / p);
    ASSERT_TRUE(image) << p;
    const auto files = read_iso_root(*image);
    ASSERT_EQ(files.size(), 2u) << p;
    EXPECT_EQ(files[0].path, "INSTALL/DATA1.HDR") << p;
    EXPECT_EQ(files[1].path, "README") << p;
    auto bytes = read_iso_file(*image, files[0]);
    ASSERT_TRUE(bytes) << p;
    EXPECT_TRUE(*bytes == read_file(d / "tree" / "INSTALL" / "DATA1.HDR")) << p;
  }
}

TEST_F(Images, CueSheets) {
  const fs::path d = dir->path() / "cues";
  fs::create_directories(d / "sub");
  fs::copy_file(dir->path() / "mode1.bin", d / "Track 01.bin");
  fs::copy_file(dir->path() / "mode1.bin", d / "sub" / "x.bin");
  fs::copy_file(dir->path() / "mode1.bin", d / "sheet.bin");
  ASSERT_EQ(::mkfifo((d / "pipe.bin").c_str(), 0600), 0);
  struct Case {
    const char* text;
    std::string expect;
  };
  const Case cases[] = {
      {"FILE \"Track 01.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n", "2352/16"},
      {"  FILE \"sub/x.bin\" BINARY\n", "2352/16"},
      {"FILE Track01.bin BINARY\n", "2352/16"},         // no quote: the sheet's own name with .bin
      {"file \"nothing.bin\" BINARY\n", "2352/16"},     // not a FILE line
      {"REM nothing here\n", "2352/16"},
      {"FILE \"missing.bin\" BINARY\nFILE \"Track 01.bin\" BINARY\n",
       (d / "missing.bin").string() + " can't be opened: No such file or directory (os error 2)"},
      {"FILE \"pipe.bin\" BINARY\n", (d / "pipe.bin").string() + " isn't a CD image this can read"},
  };
  for (const Case& c : cases) {
    write_file(d / "sheet.cue", std::string_view(c.text));
    EXPECT_EQ(open_result(d / "sheet.cue"), c.expect) << c.text;
  }
}

TEST_F(Images, DiscSourcesAndImageChoice) {
  const fs::path d = dir->path() / "choice";
  fs::create_directories(d / "game.iso");
  fs::copy_file(dir->path() / "plain.iso", d / "game.ISO");
  EXPECT_TRUE(is_disc_source(d / "game.ISO"));
  EXPECT_FALSE(is_disc_source(d / "game.iso"));  // a folder
  EXPECT_FALSE(is_disc_source(d / "absent.iso"));
  EXPECT_FALSE(is_disc_source(dir->path() / "tree" / "README"));

  const auto pick = [&](std::vector<std::string> names) -> std::string {
    TempDir f;
    for (const auto& n : names) {
      if (n == "bad.iso") write_file(f / n, std::string_view("not an image"));
      else if (n.ends_with(".cue")) write_file(f / n, "FILE \"" + fs::path(n).stem().string() + ".bin\"\n");
      else fs::copy_file(dir->path() / "plain.iso", f / n);
      if (n.ends_with(".cue")) fs::copy_file(dir->path() / "mode1.bin", f / (fs::path(n).stem().string() + ".bin"));
    }
    const auto found = find_disc_image_in(f.path());
    return found ? found->filename().string() : "none";
  };
  EXPECT_EQ(pick({"a.iso", "b.cue"}), "b.cue");
  EXPECT_EQ(pick({"a.iso", "b.iso"}), "none");
  EXPECT_EQ(pick({"a.iso"}), "a.iso");
  EXPECT_EQ(pick({"a.iso", "bad.iso"}), "a.iso");
  EXPECT_FALSE(find_disc_image_in(dir->path() / "nowhere"));
}

TEST_F(Images, MountTable) {
  TempDir t;
  fs::create_directories(t / "my disc");
  const fs::path folder = fs::canonical(t / "my disc");
  std::string escaped;
  for (char c : folder.string()) escaped += c == ' ' ? std::string("\\040") : std::string(1, c);
  const std::string table = "proc /proc proc rw 0 0\r\n"
                            "fuseiso " + escaped + " fuse.fuseiso ro 0 0\n"
                            "/dev/sr0 " + escaped + "/ iso9660 ro 0 0\n"
                            "/dev/sr1 " + escaped + " iso9660 ro 0 0\n";
  const auto device = mount_device_for(folder, table);
  ASSERT_TRUE(device);
  EXPECT_EQ(*device, "/dev/sr0");  // the first /dev line that matches decides
  EXPECT_EQ(mount_device_for(folder.string() + "//", table), "/dev/sr0");
  EXPECT_FALSE(mount_device_for("/elsewhere", table));
  EXPECT_FALSE(mount_device_for(folder, "no-blank-here\n"));
  // /dev/sr0 isn't a block device holding this disc here: the answer is none, not a later line.
  EXPECT_FALSE(disc_device_in_mounts(t / "my disc", table));
}

TEST_F(Images, BlockDevice) {
  const fs::path d = dir->path();
  if (run_in(d, "losetup -r -f --show plain.iso > loop.txt") != 0) GTEST_SKIP() << "no loop devices on this machine";
  std::string loop = std::string(reinterpret_cast<const char*>(read_file(d / "loop.txt").data()),
                                 read_file(d / "loop.txt").size());
  while (!loop.empty() && loop.back() == '\n') loop.pop_back();
  EXPECT_TRUE(is_disc_source(loop));
  EXPECT_EQ(open_result(loop), "2048/0");
  fs::create_directories(d / "mnt");
  const std::string table = "/dev/root / ext4 rw 0 0\n" + loop + " " + fs::canonical(d / "mnt").string() +
                            " iso9660 ro 0 0\n";
  const auto found = disc_device_in_mounts(d / "mnt", table);
  EXPECT_TRUE(found && found->string() == loop);
  run_in(d, "losetup -d " + loop);
}

TEST_F(Images, WritabilityProbeTouchesNothingThere) {
  TempDir t;
  write_file(t / "outside", std::string_view("keep me"));
  write_file(t / ".recomp-write-test", std::string_view("mine"));
  fs::create_directories(t / "link");
  fs::create_symlink(t / "outside", t / "link" / ".recomp-write-test");
  EXPECT_TRUE(folder_is_writable(t.path()));
  EXPECT_TRUE(folder_is_writable(t / "link"));
  EXPECT_EQ(read_file(t / "outside").size(), 7u);
  EXPECT_EQ(read_file(t / ".recomp-write-test").size(), 4u);
  EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), fs::directory_iterator()), 3);
  EXPECT_FALSE(folder_is_writable(t / "absent"));
  // A read-only mounted disc.
  const fs::path mnt = dir->path() / "ro";
  fs::create_directories(mnt);
  if (::access("/dev/fuse", R_OK | W_OK) != 0 || run_in(dir->path(), "fuseiso plain.iso ro") != 0)
    GTEST_SKIP() << "no FUSE on this machine";
  EXPECT_FALSE(folder_is_writable(mnt));
  run_in(dir->path(), "fusermount -u ro");
}

}  // namespace
}  // namespace recomp
