#pragma once
// Fixtures for the installers: a fake game CD, a fake patch in its shapes, discs of an installed game.
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/src/host/launcher/testing/test_game.h"

namespace recomp::testing {

struct FakeCdOptions {
  Build build = Build::v102;
  bool engine_in_volume2 = false;
  bool autoexec = true;
  std::vector<std::string> languages = {"ENU", "DEU"};
  // Old-build copies of the engine listed before the accepted one.
  int engine_decoys = 0;
};

// The CD's files under work/<name> (INSTALL/DATA1.HDR, DATA1.CAB, DATA2.CAB, INSTALL/VORN/...).
std::filesystem::path make_fake_cd(const std::filesystem::path& work, const FakeCdOptions& options = {},
                                   const std::string& name = "cd");
// A plain ISO 9660 image of a folder.
std::filesystem::path make_iso(const std::filesystem::path& folder, const std::filesystem::path& iso);
// The image as raw 2352-byte sectors with a cue sheet; answers the cue sheet.
std::filesystem::path make_raw_image(const std::filesystem::path& iso, const std::string& stem);

enum class PatchShape { folder, header, setup_exe, zip };
struct FakePatchOptions {
  Build build = Build::v102;
  bool autoexec = true;
  int folder_depth = 2;  // levels below the folder for the header
};
// The patch's bytes: its modules, "pak2.pk3" and "autoexec.cfg".
std::vector<uint8_t> patch_pak2();
std::vector<uint8_t> patch_autoexec();
std::filesystem::path make_fake_patch(const std::filesystem::path& work, PatchShape shape,
                                      const FakePatchOptions& options = {});
// One patch in all four shapes, in the order of PatchShape.
std::vector<std::filesystem::path> make_fake_patches(const std::filesystem::path& work);

// An image holding the installed game's modules under each prefix ("" for the root, else ending in "/").
std::filesystem::path make_game_disc(const std::filesystem::path& work, const std::vector<std::string>& prefixes,
                                     Build build = Build::v102, bool all_modules = true);

// Bytes of the CD's plain files.
std::vector<uint8_t> cd_file_bytes(const std::string& name);

}  // namespace recomp::testing
