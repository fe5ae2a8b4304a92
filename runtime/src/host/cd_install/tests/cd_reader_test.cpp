#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "disc/testing/fixture_tools.h"
#include "runtime/src/host/cd_install/cd_install.h"
#include "runtime/src/host/launcher/testing/fake_disc.h"

namespace recomp {
namespace {

using namespace recomp::testing;

CdSetup setup_of(CdRead read) {
  if (const auto* failure = std::get_if<Failure>(&read)) ADD_FAILURE() << failure->text;
  auto* setup = std::get_if<CdSetup>(&read);
  return setup ? std::move(*setup) : CdSetup{};
}

TEST(CdReader, EachShapeGivesTheSameSetup) {
  TempDir work;
  const fs::path cd = make_fake_cd(work.path());
  const fs::path iso = make_iso(cd, work / "cd.iso");
  const fs::path cue = make_raw_image(iso, "raw");
  for (const fs::path& source : {cd, iso, cue}) {
    const CdRead read = read_cd_setup(test_game(), source);
    const CdSetup setup = setup_of(read);
    EXPECT_EQ(setup.source, source);
    ASSERT_EQ(setup.cabinets.size(), 2u) << source;
    ASSERT_EQ(setup.modules.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(setup.modules[i], module_bytes(Build::v102, i)) << source;
    Result<std::vector<uint8_t>> pak = read_cd_file(setup, "install/vorn/pak0.pk3");
    ASSERT_TRUE(pak) << pak.message();
    EXPECT_EQ(*pak, cd_file_bytes("PAK0.PK3"));
    EXPECT_EQ(read_cd_file(setup, "INSTALL/NONE").message(), "The CD has no INSTALL/NONE");
  }
}

TEST(CdReader, HeaderFoundInAnyCaseAndOnlyThere) {
  TempDir work;
  const fs::path cd = make_fake_cd(work.path());
  fs::rename(cd / "INSTALL" / "DATA1.HDR", cd / "INSTALL" / "Data1.Hdr");
  fs::rename(cd / "INSTALL", cd / "install");
  EXPECT_TRUE(std::holds_alternative<CdSetup>(read_cd_setup(test_game(), cd)));
  fs::rename(cd / "install" / "Data1.Hdr", cd / "install" / "data2.hdr");
  EXPECT_TRUE(std::holds_alternative<NotTheGameCd>(read_cd_setup(test_game(), cd)));
  EXPECT_TRUE(std::holds_alternative<NotTheGameCd>(read_cd_setup(test_game(), cd / "install" / "data1.cab")));
  EXPECT_TRUE(std::holds_alternative<NotTheGameCd>(read_cd_setup(test_game(), work / "none")));
  write_file(cd / "install" / "DATA1.HDR", std::string_view("not a setup"));
  const CdRead bad = read_cd_setup(test_game(), cd);
  ASSERT_TRUE(std::holds_alternative<Failure>(bad));
  EXPECT_EQ(std::get<Failure>(bad).text, "The CD's setup can't be read: not an InstallShield setup");
}

TEST(CdReader, ModulesOnlyFromCabinetsThatAreThereAtAnAcceptedDigest) {
  TempDir work;
  FakeCdOptions options;
  options.engine_in_volume2 = true;
  const fs::path cd = make_fake_cd(work.path(), options, "v2");
  fs::remove(cd / "INSTALL" / "DATA2.CAB");
  const CdSetup missing = setup_of(read_cd_setup(test_game(), cd));
  ASSERT_EQ(missing.cabinets.size(), 2u);
  EXPECT_FALSE(missing.cabinets[0].empty());
  EXPECT_TRUE(missing.cabinets[1].empty());
  EXPECT_FALSE(missing.modules[0]);
  EXPECT_TRUE(missing.modules[1]);

  options = {};
  options.build = Build::old;
  const CdSetup old = setup_of(read_cd_setup(test_game(), make_fake_cd(work.path(), options, "old")));
  for (const auto& m : old.modules) EXPECT_FALSE(m);
}

TEST(CdReader, SameNamedEntriesAreTriedSixteenTimesAtMost) {
  TempDir work;
  for (int decoys : {15, 16}) {
    FakeCdOptions options;
    options.engine_decoys = decoys;
    const CdSetup setup =
        setup_of(read_cd_setup(test_game(), make_fake_cd(work.path(), options, "d" + std::to_string(decoys))));
    EXPECT_EQ(setup.modules[0].has_value(), decoys < 16) << decoys;
  }
}

TEST(CdReader, FolderWalkListsRegularFilesFourLevelsDown) {
  TempDir work;
  const fs::path root = work / "root";
  fs::create_directories(root / "a/b/c/d/e");
  write_file(root / "a/b/c/d/four.txt", std::string_view("4"));
  write_file(root / "a/b/c/d/e/five.txt", std::string_view("5"));
  write_file(root / "real.txt", std::string_view("real"));
  fs::create_symlink(root / "real.txt", root / "link.txt");
  ASSERT_EQ(::mkfifo((root / "pipe.txt").c_str(), 0644), 0);
  std::vector<CdFile> files;
  list_cd_folder(root, std::nullopt, 0, files);
  std::vector<std::string> paths;
  for (const CdFile& f : files) paths.push_back(f.path);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"a/b/c/d/four.txt", "link.txt", "real.txt"}));
}

TEST(CdReader, WholeReadsStopAtTheLimitWhateverTheListingSaid) {
  TempDir work;
  const fs::path file = work / "BIG.PK3";
  write_file(file, std::string_view("small"));
  CdSetup setup;
  setup.source = work.path();
  list_cd_folder(work.path(), std::nullopt, 0, setup.files);
  ASSERT_EQ(setup.files.size(), 1u);
  ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(kMaxCdRead + 1)), 0);
  EXPECT_EQ(read_cd_file(setup, "BIG.PK3").message(), "BIG.PK3 on the CD is too big");
  setup.files[0].size = kMaxCdRead + 1;
  EXPECT_EQ(read_cd_file(setup, "big.pk3").message(), "big.pk3 on the CD is too big");
}

}  // namespace
}  // namespace recomp
