#include <gtest/gtest.h>

#include "disc/testing/fixture_tools.h"
#include "runtime/src/host/cd_install/cd_install.h"
#include "runtime/src/host/launcher/testing/fake_disc.h"

namespace recomp {
namespace {

using namespace recomp::testing;

const std::string kGeneric = "This isn't the UK patch 1.02 (zrq2uk102.zip)";

TEST(PatchArchive, EveryShapeGivesTheSameFiles) {
  TempDir work;
  for (const fs::path& shape : make_fake_patches(work.path())) {
    Result<PatchFiles> files = apply_patch_archive(test_game(), shape);
    ASSERT_TRUE(files) << files.message();
    ASSERT_EQ(files->modules.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(files->modules[i], module_bytes(Build::v102, i));
    ASSERT_EQ(files->extra_files.size(), 2u);
    EXPECT_EQ(files->extra_files[0].first, "vorn/pak2.pk3");
    EXPECT_EQ(files->extra_files[0].second, patch_pak2());
    EXPECT_EQ(files->extra_files[1].first, "vorn/autoexec.cfg");
    EXPECT_EQ(files->extra_files[1].second, patch_autoexec());
  }
}

TEST(PatchArchive, OtherLanguageEdition) {
  TempDir work;
  FakePatchOptions other;
  other.build = Build::other_language;
  EXPECT_EQ(apply_patch_archive(test_game(), make_fake_patch(work.path(), PatchShape::setup_exe, other)).message(),
            "The patch's vorn2.exe is a different version: the port needs the UK patch 1.02 (zrq2uk102.zip)");
}

TEST(PatchArchive, WhatHoldsNoReachableSetup) {

  // A setup.exe without a setup inside the zip.
  TempDir empty;
  write_file(empty / "setup.exe", seeded_bytes(5000, 3));
  must_run(empty.path(), "zip -q p.zip setup.exe");
  EXPECT_EQ(apply_patch_archive(test_game(), empty / "p.zip").message(), kGeneric);

  // Three layers: the setup is never reached.
  TempDir layers;
  make_fake_patch(layers.path(), PatchShape::zip);
  must_run(layers.path(), "mv zrq2uk102.zip inner.zip && zip -q outer.zip inner.zip");
  EXPECT_EQ(apply_patch_archive(test_game(), layers / "outer.zip").message(), kGeneric);

  TempDir deep;
  FakePatchOptions four;
  four.folder_depth = 4;
  EXPECT_EQ(apply_patch_archive(test_game(), make_fake_patch(deep.path(), PatchShape::folder, four)).message(),
            kGeneric);
  EXPECT_EQ(apply_patch_archive(test_game(), deep / "nothing.zip").message(),
            (deep / "nothing.zip").string() + " can't be read: No such file or directory (os error 2)");
}

TEST(PatchArchive, WithoutAutoexecOnlyPak2) {
  TempDir work;
  FakePatchOptions options;
  options.autoexec = false;
  Result<PatchFiles> files = apply_patch_archive(test_game(), make_fake_patch(work.path(), PatchShape::setup_exe, options));
  ASSERT_TRUE(files) << files.message();
  ASSERT_EQ(files->extra_files.size(), 1u);
  EXPECT_EQ(files->extra_files[0].first, "vorn/pak2.pk3");
}

TEST(PatchArchive, RelativeNameFoundBesideTheImage) {
  TempDir work;
  fs::create_directories(work / "discs");
  write_file(work / "discs" / "zrq2uk102.zip", std::string_view("x"));
  const fs::path image = work / "discs" / "cd.iso";
  EXPECT_EQ(resolve_patch_path(image, "zrq2uk102.zip"), work / "discs" / "zrq2uk102.zip");
  EXPECT_EQ(resolve_patch_path(image, "/abs/zrq2uk102.zip"), fs::path("/abs/zrq2uk102.zip"));
  EXPECT_EQ(resolve_patch_path(image, "other.zip"), fs::path("other.zip"));
}

TEST(PatchArchive, PatchFileReadsAreCapped) {
  TempDir work;
  write_file(work / "big.zip", std::string_view("x"));
  ASSERT_EQ(::truncate((work / "big.zip").c_str(), static_cast<off_t>(kMaxCdRead + 1)), 0);
  EXPECT_TRUE(std::holds_alternative<TooBig>(read_patch_file(work / "big.zip")));
  ASSERT_EQ(::mkfifo((work / "pipe.zip").c_str(), 0644), 0);
  EXPECT_EQ(apply_patch_archive(test_game(), work / "pipe.zip").message(), kGeneric);
}

}  // namespace
}  // namespace recomp
