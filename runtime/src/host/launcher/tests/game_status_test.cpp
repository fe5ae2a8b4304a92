#include "runtime/src/host/launcher/game_status.h"

#include <gtest/gtest.h>

#include "disc/testing/fixture_tools.h"
#include "runtime/src/host/launcher/testing/fake_disc.h"

namespace recomp {
namespace {

using namespace recomp::testing;
namespace fs = std::filesystem;

class Status : public ::testing::Test {
 protected:
  void SetUp() override {
    use_test_environment(work_.path());
    open_test_log(work_.path());
  }
  TempDir work_;
};

TEST_F(Status, SevenCdOutcomes) {
  const fs::path good = make_fake_cd(work_.path(), {}, "good");
  FakeCdOptions old_options;
  old_options.build = Build::old;
  const fs::path old = make_fake_cd(work_.path(), old_options, "old");
  fs::create_directories(work_ / "broken/INSTALL");
  write_file(work_ / "broken/INSTALL/DATA1.HDR", std::string_view("nothing"));
  const fs::path patch = make_fake_patch(work_.path(), PatchShape::setup_exe);
  write_file(work_ / "wrong.zip", std::string_view("not a patch"));

  struct Case {
    fs::path folder;
    std::string patch;
    std::optional<std::string> text;
    bool good;
    const char* log;
  };
  const Case cases[] = {
      {work_ / "beside", "", std::nullopt, false, nullptr},
      {work_ / "broken", "", "CD can't be used: see recomp.log", false,
       "launcher: the CD can't be used: The CD's setup can't be read: not an InstallShield setup"},
      {good, (work_ / "wrong.zip").string(), "That file isn't the UK patch 1.02", false,
       "launcher: the patch can't be used: This isn't the UK patch 1.02 (zrq2uk102.zip)"},
      {old, "", "CD found, needs patch 1.02", false, nullptr},
      {old, patch.string(), "CD + patch: installed at start", true, nullptr},
      {good, "", "CD found: installed at start", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.string() + " " + c.patch);
    for (int i = 0; i < 3; ++i) {
      const std::optional<GameFilesStatus> status = cd_patch_status_text(test_game(), c.folder.string(), c.patch);
      ASSERT_EQ(status.has_value(), c.text.has_value());
      if (!status) continue;
      EXPECT_EQ(status->text, *c.text);
      EXPECT_EQ(status->good, c.good);
    }
    if (c.log) {
      EXPECT_EQ(count_of(log_text(), c.log), 1u);
    }
    EXPECT_EQ(game_files_status(test_game(), c.folder.string(), c.patch).text,
              c.text.value_or("Game files are missing"));
  }
  write_game_folder(work_ / "beside/game", Build::v102);
  const auto installed = cd_patch_status_text(test_game(), good.string(), "x");
  ASSERT_TRUE(installed);
  EXPECT_EQ(installed->text, "Found: patch 1.02, installed");
  EXPECT_TRUE(installed->good);
}

TEST_F(Status, GameFolders) {
  write_game_folder(work_ / "g", Build::v102);
  EXPECT_EQ(game_files_status(test_game(), (work_ / "g").string(), "").text, "Found: patch 1.02");
  fs::remove(work_ / "g/vorn/gamex86.dll");
  fs::remove(work_ / "g/vorn/cgamex86.dll");
  const GameFilesStatus two = game_files_status(test_game(), (work_ / "g").string(), "");
  EXPECT_EQ(two.text, "Missing: vorn/gamex86.dll, vorn/cgamex86.dll");
  EXPECT_FALSE(two.good);
  write_game_folder(work_ / "o", Build::old);
  EXPECT_EQ(game_files_status(test_game(), (work_ / "o").string(), "").text, "Game files are from a different version");

  const fs::path image = make_game_disc(work_.path(), {"VORN2/"});
  const GameFilesStatus disc = game_files_status(test_game(), image.string(), "");
  EXPECT_EQ(disc.text, "Found: patch 1.02, disc image");
  EXPECT_TRUE(disc.good);
}

TEST(Duplicates, CountedPerFolderWithinTheWalk) {
  TempDir work;
  fs::create_directories(work / "g/vorn/deep");
  for (const char* name : {"g/vorn/pak2.pk3", "g/vorn/PAK2.PK3", "g/vorn/autoexec.cfg", "g/vorn/deep/a", "g/vorn/deep/A",
                           "g/vorn2.exe"})
    write_file(work / name, std::string_view("x"));
  ::testing::internal::CaptureStderr();
  const std::optional<LauncherWarning> two = duplicate_name_warning((work / "g").string());
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(two);
  EXPECT_EQ(two->first, "Warning: 2 files are there twice");
  EXPECT_EQ(two->second, "Patch not copied over the old ones?");
  EXPECT_EQ(count_of(err, "has names that differ only in case\n"), 2u);
  EXPECT_NE(err.find("launcher: " + (work / "g/vorn").string() + " has names"), std::string::npos);

  fs::remove(work / "g/vorn/deep/A");
  ::testing::internal::CaptureStderr();
  const std::optional<LauncherWarning> one = duplicate_name_warning((work / "g").string());
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(one);
  EXPECT_EQ(one->first, "Warning: 1 file is there twice");
  EXPECT_EQ(one->second, "Patch not copied over the old one?");

  // Below the walk's depth nothing is counted.
  fs::path deep = work / "d";
  for (unsigned i = 0; i < kDuplicateWalkDepth; ++i) deep /= "x";
  fs::create_directories(deep);
  write_file(deep / "a", std::string_view("x"));
  write_file(deep / "A", std::string_view("x"));
  EXPECT_FALSE(duplicate_name_warning((work / "d").string()));
  EXPECT_TRUE(duplicate_name_warning(deep.parent_path().string()));
  ::testing::internal::CaptureStderr();
  ::testing::internal::GetCapturedStderr();
}

TEST(Shorten, KeepsTheEndCountingCharacters) {
  const std::string fifty(50, 'a');
  EXPECT_EQ(shorten_from_left(fifty.substr(0, 13) + "0123456789012345678901234567890123456", 40),
            "...0123456789012345678901234567890123456");
  EXPECT_EQ(shorten_from_left(std::string(40, 'b'), 40), std::string(40, 'b'));
  std::string wide;
  for (int i = 0; i < 41; ++i) wide += "\xC3\xA9";
  EXPECT_EQ(shorten_from_left(wide, 41), wide);
  const std::string cut = shorten_from_left(wide, 40);
  EXPECT_EQ(cut, "..." + wide.substr(8));
}

}  // namespace
}  // namespace recomp
