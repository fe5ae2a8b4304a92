#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "disc/testing/fixture_tools.h"
#include "runtime/src/host/cd_install/cd_install.h"
#include "runtime/src/loader/folder_check.h"
#include "runtime/src/host/launcher/settings.h"
#include "runtime/src/host/launcher/testing/fake_disc.h"

namespace recomp {
namespace {

using namespace recomp::testing;
using Kind = CdInstallStatus::Kind;

const Progress kQuiet = [](uint64_t, uint64_t) {};

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    use_test_environment(work_.path());
    open_test_log(work_.path());
  }
  // The default game folder: beside the program.
  fs::path game() const { return work_ / "beside" / "game"; }
  void expect_installed(bool with_patch, const std::string& language = "ENU", bool autoexec = true) {
    EXPECT_FALSE(check_game_folder(test_game(), game().string()));
    const std::vector<uint8_t> engine = read_file(game() / "vorn2.exe");
    EXPECT_EQ(engine, module_bytes(Build::v102, 0));
    EXPECT_EQ(read_file(game() / "vorn/pak0.pk3"), cd_file_bytes("PAK0.PK3"));
    EXPECT_EQ(read_file(game() / "vorn/pak1.pk3"), cd_file_bytes(language + "/PAK1.PK3"));
    EXPECT_EQ(read_file(game() / "vorn/default.cfg"), cd_file_bytes("DEFAULT.CFG"));
    EXPECT_TRUE(fs::is_regular_file(game() / "snddrivers/Mss32.dll"));
    EXPECT_TRUE(fs::is_regular_file(game() / "snddrivers/Mp3dec.asi"));
    EXPECT_TRUE(fs::is_regular_file(game() / "snddrivers/Mssfast.m3d"));
    EXPECT_FALSE(fs::exists(game() / "snddrivers/Lowpass.flt"));
    EXPECT_FALSE(fs::exists(game() / ".recomp-staging"));
    EXPECT_EQ(fs::exists(game() / "vorn/pak2.pk3"), with_patch);
    if (!autoexec) {
      EXPECT_FALSE(fs::exists(game() / "vorn/autoexec.cfg"));
    } else {
      EXPECT_EQ(read_file(game() / "vorn/autoexec.cfg"), with_patch ? patch_autoexec() : cd_file_bytes("AUTOEXEC.CFG"));
    }
  }
  TempDir work_;
};

TEST_F(Install, FromEachShapeOfTheCd) {
  const fs::path cd = make_fake_cd(work_.path());
  const fs::path iso = make_iso(cd, work_ / "cd.iso");
  const fs::path cue = make_raw_image(iso, "raw");
  for (const fs::path& source : {cd, iso, cue}) {
    fs::remove_all(game());
    EXPECT_EQ(cd_install_status(test_game(), source, "").kind, Kind::Ready);
    ::testing::internal::CaptureStdout();
    Result<std::string> installed = install_game_from_cd(test_game(), source, "", "", kQuiet);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(installed) << installed.message();
    EXPECT_EQ(*installed, game().string());
    EXPECT_EQ(out, "installed from " + source.string() + " (ENU) into " + game().string() + "\n");
    EXPECT_NE(log_text().find("installed from the CD " + source.string() + " into " + game().string()),
              std::string::npos);
    expect_installed(false);
    const CdInstallStatus again = cd_install_status(test_game(), source, "");
    EXPECT_EQ(again.kind, Kind::AlreadyInstalled);
    EXPECT_EQ(again.text, game().string());
  }
}

TEST_F(Install, OldProgramsNeedThePatch) {
  FakeCdOptions options;
  options.build = Build::old;
  const fs::path cd = make_fake_cd(work_.path(), options);
  const CdInstallStatus status = cd_install_status(test_game(), cd, "");
  EXPECT_EQ(status.kind, Kind::Ready);
  EXPECT_TRUE(status.needs_patch);
  EXPECT_EQ(install_game_from_cd(test_game(), cd, "", "", kQuiet).message(),
            "This CD's programs aren't version 1.02. Download the patch 1.02 (zrq2uk102.zip) from "
            "https://example.org/patch/2005/7/25920 and add it in the launcher, or start with --add-patch=FILE.");
  EXPECT_FALSE(fs::exists(game()));

}

TEST_F(Install, OldProgramsWithEachShapeOfThePatch) {
  FakeCdOptions options;
  options.build = Build::old;
  const fs::path cd = make_fake_cd(work_.path(), options);
  for (const fs::path& patch : make_fake_patches(work_ / "")) {
    fs::remove_all(game());
    const CdInstallStatus ready = cd_install_status(test_game(), cd, patch.string());
    EXPECT_EQ(ready.kind, Kind::Ready);
    EXPECT_FALSE(ready.needs_patch);
    ::testing::internal::CaptureStdout();
    Result<std::string> installed = install_game_from_cd(test_game(), cd, patch.string(), "", kQuiet);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(installed) << installed.message();
    EXPECT_NE(out.find("(ENU, with the patch)"), std::string::npos);
    expect_installed(true);
  }
}

TEST_F(Install, UnreadablePatchIsAProblemEvenWhenNoneIsNeeded) {
  const fs::path cd = make_fake_cd(work_.path());
  const CdInstallStatus status = cd_install_status(test_game(), cd, (work_ / "missing.zip").string());
  EXPECT_EQ(status.kind, Kind::PatchProblem);
  EXPECT_NE(status.text.find("missing.zip can't be read: "), std::string::npos);
}

TEST(CdLanguage, ChoiceAmongThePacksOnTheCd) {
  struct Case {
    std::vector<std::string> on_cd;
    const char* wanted;
    std::optional<std::string> chosen;
  };
  const Case cases[] = {{{"ENU", "DEU"}, "deu", "DEU"}, {{"ENU", "DEU"}, "xyz", "ENU"}, {{"ENU", "DEU"}, "", "ENU"},
                        {{"FRA"}, "deu", "FRA"},        {{"ITA", "ESP"}, "", "ESP"},     {{"XYZ"}, "xyz", std::nullopt}};
  for (const Case& c : cases) {
    CdSetup setup;
    for (const std::string& code : c.on_cd) setup.files.push_back({"install/vorn/" + code + "/pak1.pk3", {}, 1});
    setup.files.push_back({"INSTALL/VORN/PAK0.PK3", {}, 1});
    EXPECT_EQ(choose_cd_language(setup, c.wanted), c.chosen) << c.wanted;
  }
  CdSetup none;
  EXPECT_EQ(install_from_cd(test_game(), none, std::nullopt, "", "unused", kQuiet).message(),
            "The CD has no language pack (INSTALL/VORN/<language>/PAK1.PK3)");
}

TEST_F(Install, TheChosenPackIsInstalled) {
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(install_game_from_cd(test_game(), make_fake_cd(work_.path()), "", "deu", kQuiet));
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("(DEU)"), std::string::npos);
  expect_installed(false, "DEU");
}

TEST_F(Install, AutoexecFromTheCdOrThePatchOrNone) {
  FakeCdOptions options;
  options.autoexec = false;
  const fs::path cd = make_fake_cd(work_.path(), options);
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(install_game_from_cd(test_game(), cd, "", "", kQuiet));
  expect_installed(false, "ENU", false);
  fs::remove_all(game());
  FakePatchOptions no_autoexec;
  no_autoexec.autoexec = false;
  const fs::path patch = make_fake_patch(work_.path(), PatchShape::folder, no_autoexec);
  ASSERT_TRUE(install_game_from_cd(test_game(), cd, patch.string(), "", kQuiet));
  ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(fs::exists(game() / "vorn/autoexec.cfg"));
  EXPECT_TRUE(fs::exists(game() / "vorn/pak2.pk3"));
}

TEST_F(Install, ProgressEndsAtTheTotalAndEmptyFilesMakeNoCall) {
  const fs::path cd = make_fake_cd(work_.path());
  write_file(cd / "INSTALL/VORN/DEFAULT.CFG", std::string_view(""));
  const CdSetup setup = std::get<CdSetup>(read_cd_setup(test_game(), cd));
  std::vector<std::pair<uint64_t, uint64_t>> calls;
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(install_from_cd(test_game(), setup, std::nullopt, "", game(),
                              [&](uint64_t done, uint64_t total) { calls.emplace_back(done, total); }));
  ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().first, calls.back().second);
  // 3 modules + 3 sound files + PAK0.PK3 in two pieces + AUTOEXEC.CFG + PAK1.PK3; DEFAULT.CFG is empty.
  EXPECT_EQ(calls.size(), 3u + 3u + 2u + 1u + 1u);
  for (size_t i = 1; i < calls.size(); ++i) EXPECT_GT(calls[i].first, calls[i - 1].first);
}

TEST_F(Install, CutImageFailsAndTheNextRunEndsLikeACleanOne) {
  const fs::path cd = make_fake_cd(work_.path());
  const fs::path iso = make_iso(cd, work_ / "cd.iso");
  const fs::path cue = make_raw_image(iso, "raw");
  const CdSetup setup = std::get<CdSetup>(read_cd_setup(test_game(), cue));
  const auto pak = std::find_if(setup.files.begin(), setup.files.end(),
                                [](const CdFile& f) { return f.path == "INSTALL/VORN/PAK0.PK3"; });
  ASSERT_NE(pak, setup.files.end());
  // Cut the raw image in the middle of the archive (sector size 2352).
  Result<DiscImage> image = open_disc_image(cue);
  ASSERT_TRUE(image);
  std::vector<IsoFile> listed = read_iso_root(*image);
  const auto iso_pak = std::find_if(listed.begin(), listed.end(), [&](const IsoFile& f) { return f.path == pak->path; });
  ASSERT_EQ(::truncate((work_ / "raw.bin").c_str(), static_cast<off_t>((iso_pak->first_sector + 300) * 2352)), 0);
  ::testing::internal::CaptureStdout();
  Result<void> cut = install_from_cd(test_game(), setup, std::nullopt, "", game(), kQuiet);
  ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(cut);
  EXPECT_TRUE(cut.message() == "INSTALL/VORN/PAK0.PK3 on the CD ends early" ||
              cut.message().starts_with("INSTALL/VORN/PAK0.PK3 on the CD can't be read: "))
      << cut.message();
  EXPECT_TRUE(fs::exists(work_ / "beside/game.installing/.recomp-staging"));
  EXPECT_FALSE(fs::exists(game()));

  fs::remove(work_ / "raw.bin");
  make_raw_image(iso, "raw");
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(install_game_from_cd(test_game(), cue, "", "", kQuiet));
  ::testing::internal::GetCapturedStdout();
  expect_installed(false);
  EXPECT_FALSE(fs::exists(work_ / "beside/game.installing"));
}

TEST_F(Install, ThingsInTheWay) {
  const fs::path cd = make_fake_cd(work_.path());
  fs::create_directories(game());
  const std::string in_the_way = game().string() + " is in the way: it holds other files. Move or delete it.";
  EXPECT_EQ(install_game_from_cd(test_game(), cd, "", "", kQuiet).message(), in_the_way);
  EXPECT_EQ(cd_install_status(test_game(), cd, "").text, in_the_way);
  EXPECT_TRUE(fs::is_empty(game()));

  fs::remove(game());
  fs::create_directories(work_ / "beside/game.installing");
  write_file(work_ / "beside/game.installing/mine.txt", std::string_view("mine"));
  EXPECT_EQ(install_game_from_cd(test_game(), cd, "", "", kQuiet).message(),
            (work_ / "beside/game.installing").string() + " is in the way: it holds other files. Move or delete it.");
  EXPECT_TRUE(fs::exists(work_ / "beside/game.installing/mine.txt"));
  EXPECT_FALSE(fs::exists(game()));

  use_test_environment(work_.path(), {"--install-dir="});
  EXPECT_EQ(install_game_from_cd(test_game(), cd, "", "", kQuiet).message(), "The folder after --install-dir= is empty");
  const CdInstallStatus status = cd_install_status(test_game(), cd, "");
  EXPECT_EQ(status.kind, Kind::Problem);
  EXPECT_EQ(status.text, "The folder after --install-dir= is empty");
}

TEST_F(Install, DefaultGameFolder) {
  EXPECT_EQ(default_game_folder(), game());
  use_test_environment(work_.path(), {"+set", "--install-dir=rel/g", "--install-dir=/second"});
  EXPECT_EQ(default_game_folder(), fs::path("rel/g"));
  use_test_environment(work_.path());
  use_xdg_folders("Vorn 2", true);
  EXPECT_EQ(default_game_folder(), work_ / "data/vorn-2-kesh/game");
}

TEST_F(Install, InstalledGameDisc) {
  struct Case {
    std::vector<std::string> prefixes;
    Build build;
    bool all;
    std::string expect;  // prefix, or the message
    bool ok;
  };
  const Case cases[] = {
      {{"VORN2/"}, Build::v102, true, "VORN2/", true},
      {{"", "GAME/"}, Build::v102, true, "", true},
      {{"A/B/", "C/"}, Build::v102, true, "C/", true},
      {{"VORN2/"}, Build::old, true, "This disc is a different version", false},
      {{"VORN2/"}, Build::v102, false, "Not on the disc: vorn/cgamex86.dll", false},
      {{}, Build::v102, true, "Not this game's disc (1 files)", false},
  };
  for (const Case& c : cases) {
    TempDir work;
    const fs::path image = make_game_disc(work.path(), c.prefixes, c.build, c.all);
    SCOPED_TRACE(c.expect);
    Result<std::string> prefix = check_disc_image(test_game(), image);
    EXPECT_EQ(prefix.ok(), c.ok);
    EXPECT_EQ(prefix.ok() ? *prefix : prefix.message(), c.expect);
  }
  EXPECT_EQ(check_disc_image(test_game(), work_ / "none.iso").message(), "Not a disc image this can read");
}

TEST_F(Install, InstalledGameDiscUnpackedOnce) {
  const fs::path image = make_game_disc(work_.path(), {"VORN2/"});
  Result<std::string> first = install_game_from_disc_image(test_game(), image, kQuiet);
  ASSERT_TRUE(first) << first.message();
  EXPECT_EQ(*first, (game() / "VORN2").string());
  EXPECT_FALSE(check_game_folder(test_game(), *first));
  Result<std::string> second = install_game_from_disc_image(test_game(), image, [](uint64_t, uint64_t) {
    ADD_FAILURE() << "unpacked again";
  });
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, *first);

  TempDir root_work;
  use_test_environment(root_work.path());
  const fs::path at_root = make_game_disc(root_work.path(), {""});
  Result<std::string> root = install_game_from_disc_image(test_game(), at_root, kQuiet);
  ASSERT_TRUE(root) << root.message();
  EXPECT_EQ(*root, (root_work / "beside/game").string() + "/");
}

TEST_F(Install, APipeNamedLikeAModuleIsNotRead) {
  write_game_folder(work_ / "g", Build::v102);
  fs::remove(work_ / "g/vorn2.exe");
  ASSERT_EQ(::mkfifo((work_ / "g/vorn2.exe").c_str(), 0644), 0);
  const std::optional<std::string> report = check_game_folder(test_game(), (work_ / "g").string());
  ASSERT_TRUE(report);
  EXPECT_NE(report->find("From a different version: vorn2.exe"), std::string::npos);
}

TEST_F(Install, CheckingAFolderTwiceLogsEachModuleOnce) {
  write_game_folder(work_ / "g", Build::v102);
  EXPECT_FALSE(check_game_folder(test_game(), (work_ / "g").string()));
  EXPECT_FALSE(check_game_folder(test_game(), (work_ / "g").string()));
  const std::string log = log_text();
  EXPECT_EQ(count_of(log, "checked vorn2.exe ("), 1u);
  EXPECT_EQ(count_of(log, "checked vorn/cgamex86.dll ("), 1u);
}

}  // namespace
}  // namespace recomp

namespace recomp {
namespace {

// The road's failure in a headless or scripted run: the text on standard error, exit code 1,
// and the process ends by itself (a box would block it until the kill).
TEST(StartUpFlows, FailureEndsTheProcessInHeadlessRuns) {
  TempDir work;
  FakeCdOptions options;
  options.build = Build::old;
  const fs::path cd = make_fake_cd(work.path(), options);
  const std::string tool = quoted(fs::path(RECOMP_FLOW_TOOL));
  // Both runs share one virtual X server where there is one, with SDL3 beside the tool.
  std::string script;
  int n = 0;
  for (const char* environment : {"RECOMP_HEADLESS=1", "RECOMP_SCRIPT='launcher:x'"}) {
    script += "APPIMAGE=" + quoted(work / "app") + " " + environment + " timeout -s KILL 20 " + tool + " " +
              quoted(cd) + " > out" + std::to_string(n) + ".txt 2> err" + std::to_string(n) + ".txt; echo $? > rc" +
              std::to_string(n) + ".txt; ";
    ++n;
  }
  write_file(work / "runs.sh", script);
  const std::string xvfb = ::access("/usr/bin/xvfb-run", X_OK) == 0 ? "xvfb-run -a " : "";
  ASSERT_EQ(run_in(work.path(), xvfb + "sh runs.sh"), 0);
  for (int i = 0; i < n; ++i) {
    std::string rc, err;
    for (uint8_t b : read_file(work / ("rc" + std::to_string(i) + ".txt"))) rc += static_cast<char>(b);
    for (uint8_t b : read_file(work / ("err" + std::to_string(i) + ".txt"))) err += static_cast<char>(b);
    EXPECT_EQ(rc, "1\n") << i;
    EXPECT_NE(err.find("Vorn 2 can't install from this CD:\n" + cd.string() +
                       "\n\nThis CD's programs aren't version 1.02. Download the patch 1.02 (zrq2uk102.zip)"),
              std::string::npos)
        << err;
  }
}

TEST(StartUpFlows, ReadOnlyGoodFolderIsCopied) {
  if (::access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse on this machine";
  TempDir work;
  use_test_environment(work.path());
  write_game_folder(work / "tree", Build::v102);
  make_iso(work / "tree", work / "good.iso");
  fs::create_directories(work / "mnt");
  if (run_in(work.path(), "fuseiso good.iso mnt") != 0) GTEST_SKIP() << "fuseiso can't mount here";
  Result<std::string> copied = start_up_install_flows(test_game(), (work / "mnt").string(), "", "");
  Result<std::string> again = copy_read_only_game_folder(test_game(), work / "mnt", kQuiet);
  fs::remove_all(work / "beside/game/vorn");
  fs::create_directories(work / "beside/game/other");
  Result<std::string> in_the_way = copy_read_only_game_folder(test_game(), work / "mnt", kQuiet);
  run_in(work.path(), "fusermount -u mnt");
  ASSERT_TRUE(copied) << copied.message();
  EXPECT_EQ(*copied, (work / "beside/game").string());
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *copied);
  EXPECT_EQ(in_the_way.message(), (work / "mnt").string() + " can't be written to, and " +
                                      (work / "beside/game").string() +
                                      " is in the way of a copy: it holds other files. Move or delete it.");
}

}  // namespace
}  // namespace recomp
