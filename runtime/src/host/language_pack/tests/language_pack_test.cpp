#include "runtime/src/host/language_pack/language_pack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "disc/testing/fixture_tools.h"
#include "runtime/src/host/launcher/testing/fake_disc.h"

namespace recomp {
namespace {

using namespace recomp::testing;
namespace fs = std::filesystem;

std::vector<std::string> codes(const std::vector<Language>& languages) {
  std::vector<std::string> out;
  for (const Language& l : languages) out.emplace_back(l.code);
  return out;
}

// The pack in use is the process's: every test starts without one.
class LanguagePack : public ::testing::Test {
 protected:
  void SetUp() override { forget_language_pack(); }
  void TearDown() override { forget_language_pack(); }
};

TEST_F(LanguagePack, DisplayNames) {
  EXPECT_EQ(language_display_name("fra"), "Francais");
  EXPECT_EQ(language_display_name("ITA"), "Italiano");
  EXPECT_EQ(language_display_name("XYZ"), "");
}

TEST_F(LanguagePack, FromAFolderWithLowerCaseNames) {
  TempDir work;
  const fs::path pack = work / "disc/install/vorn/fra/pak1.pk3";
  fs::create_directories(pack.parent_path());
  write_file(pack, std::string_view("fra pack"));
  fs::create_directories(work / "disc/install/vorn/DEU/PAK1.PK3");  // a folder, not a pack
  EXPECT_EQ(codes(languages_on_disc((work / "disc").string())), (std::vector<std::string>{"FRA"}));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(setup_language_pack((work / "disc").string(), "FRA", work / "data"), std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "language: Francais from " + pack.string() + "\n");
  EXPECT_EQ(redirect_language_pak("vorn/pak1.pk3"), pack);
  EXPECT_FALSE(fs::exists(work / "data/language-packs"));
  EXPECT_EQ(setup_language_pack((work / "disc").string(), "DEU", work / "data"),
            (work / "disc").string() + " has no INSTALL/VORN/DEU/PAK1.PK3");
}

TEST_F(LanguagePack, RedirectOnlyTheGamesFirstArchive) {
  EXPECT_FALSE(redirect_language_pak("vorn/pak1.pk3"));  // no pack in use yet
  TempDir work;
  const fs::path pack = work / "INSTALL/VORN/DEU/PAK1.PK3";
  fs::create_directories(pack.parent_path());
  write_file(pack, std::string_view("deu"));
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(setup_language_pack(work.path().string(), "DEU", work / "data"), std::nullopt);
  ::testing::internal::GetCapturedStdout();
  for (const char* path : {"vorn/pak1.pk3", "vorn\\pak1.pk3", "./vorn/pak1.pk3", "././VORN\\PAK1.PK3"})
    EXPECT_EQ(redirect_language_pak(path), pack) << path;
  for (const char* path : {"vorn/pak0.pk3", "x/vorn/pak1.pk3", "vorn/pak1.pk3x", ".vorn/pak1.pk3"})
    EXPECT_FALSE(redirect_language_pak(path)) << path;
}

TEST_F(LanguagePack, FromAnImageCopiedOnceAndReused) {
  TempDir work;
  FakeCdOptions options;
  options.languages = {"ENU", "FRA", "ITA"};
  const fs::path cd = make_fake_cd(work.path(), options);
  fs::create_directories(work / "images");
  make_iso(cd, work / "images/cd.iso");
  make_raw_image(work / "images/cd.iso", "cd");
  fs::remove(work / "images/cd.iso");
  // A folder holding the image (its cue sheet) stands for it.
  const std::string disc = (work / "images").string();
  EXPECT_EQ(codes(languages_on_disc(disc)), (std::vector<std::string>{"ENU", "FRA", "ITA"}));

  ::testing::internal::CaptureStdout();
  ASSERT_EQ(setup_language_pack(disc, "ita", work / "data"), std::nullopt);
  const fs::path pack = work / "data/language-packs/ITA/pak1.pk3";
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "language: Italiano from " + pack.string() + "\n");
  EXPECT_EQ(read_file(pack), cd_file_bytes("ITA/PAK1.PK3"));
  EXPECT_FALSE(fs::exists(pack.string() + ".part"));
  struct stat first {};
  ASSERT_EQ(stat(pack.c_str(), &first), 0);

  ::testing::internal::CaptureStdout();
  ASSERT_EQ(setup_language_pack(disc, "ITA", work / "data"), std::nullopt);
  ASSERT_EQ(setup_language_pack(disc, "FRA", work / "data"), std::nullopt);
  ::testing::internal::GetCapturedStdout();
  struct stat second {};
  ASSERT_EQ(stat(pack.c_str(), &second), 0);
  EXPECT_EQ(first.st_ino, second.st_ino);
  EXPECT_EQ(first.st_mtim.tv_nsec, second.st_mtim.tv_nsec);
  EXPECT_EQ(read_file(work / "data/language-packs/FRA/pak1.pk3"), cd_file_bytes("FRA/PAK1.PK3"));
  EXPECT_EQ(setup_language_pack(disc, "DEU", work / "data"),
            (work / "images/cd.cue").string() + " has no INSTALL/VORN/DEU/PAK1.PK3");
}

TEST_F(LanguagePack, CodesAndDiscsRefused) {
  TempDir work;
  EXPECT_EQ(setup_language_pack("", "FRA", work.path()), "no language disc at ");
  EXPECT_EQ(setup_language_pack((work / "none").string(), "FRA", work.path()),
            "no language disc at " + (work / "none").string());
  EXPECT_EQ(setup_language_pack("", "", work.path()), std::nullopt);
  EXPECT_EQ(setup_language_pack(work.path().string(), "../X", work.path()), "\"../X\" isn't a language code");
  EXPECT_EQ(setup_language_pack(work.path().string(), "A/B", work.path()), "\"A/B\" isn't a language code");
  EXPECT_EQ(setup_language_pack(work.path().string(), "ABCDEFGHI", work.path()),
            "\"ABCDEFGHI\" isn't a language code");
  EXPECT_TRUE(fs::is_empty(work.path()));
}

TEST_F(LanguagePack, CodeOutsideTheTableWorksWithAnEmptyName) {
  TempDir work;
  const fs::path pack = work / "INSTALL/VORN/KOR/PAK1.PK3";
  fs::create_directories(pack.parent_path());
  write_file(pack, std::string_view("kor"));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(setup_language_pack(work.path().string(), "KOR", work.path()), std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "language:  from " + pack.string() + "\n");
  EXPECT_TRUE(languages_on_disc(work.path().string()).empty());
}

}  // namespace
}  // namespace recomp
