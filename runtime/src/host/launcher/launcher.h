#pragma once
// What start-up hands the launcher, the settings file, the installers and the language packs,
// and what it gets back.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "disc/src/disc_image.h"  // is_disc_source, folder_is_writable
#include "runtime/src/loader/game_description.h"

namespace recomp {

// The player's choices, filled by start-up and changed by the settings file and the launcher.
struct LauncherSettings {
  std::string folder;  // game folder, disc image, device or mounted disc (bytes)
  std::vector<bool> switch_flags;      // one per GameSwitch
  std::vector<uint64_t> option_values; // one chosen index per LauncherOption
  std::string language_disc;
  std::string language_pack;
  std::string add_patch;  // patch archive for a CD install
  uint64_t renderer = 0;
  uint64_t language = 0;
  uint32_t scale = 3;        // 1 to 6
  uint32_t anisotropy = 16;  // 1, 2, 4, 8 or 16
  bool fullscreen = false;
  bool processor_drawing = false;
  bool xdg = false;  // settings and data live in the XDG folders
  bool skip_launcher = false;
};

struct XdgFolders {
  std::filesystem::path config;
  std::filesystem::path data;
};

// Either the game folder to use or a message for the user.
struct FlowResult {
  std::optional<std::string> folder;
  std::string message;
  static FlowResult success(std::string folder) { return FlowResult{std::move(folder), {}}; }
  static FlowResult failure(std::string message) { return FlowResult{std::nullopt, std::move(message)}; }
};

enum class CdProbeKind { NotTheGameCd, AlreadyInstalled, Ready, Problem, PatchProblem };
struct CdProbe {
  CdProbeKind kind = CdProbeKind::NotTheGameCd;
  bool needs_patch = false;
  std::string text;  // the installed folder or the message, where the kind has one
};

// (bytes done, bytes in all); the CD install's answers whether to go on.
using CdInstallProgress = std::function<bool(uint64_t, uint64_t)>;
using InstallProgress = std::function<void(uint64_t, uint64_t)>;

void settings_location_at_start(const GameDescription& description, std::span<const std::string> runtime_arguments);
std::optional<XdgFolders> xdg_folders_in_use();
std::optional<std::filesystem::path> folder_beside_program();
std::string program_name();
std::optional<std::filesystem::path> launcher_preference_folder(const GameDescription& description);

bool launcher_wanted(std::span<const std::string> runtime_arguments);
// True when the launcher is skipped.
bool launcher_skip_decision(const GameDescription& description, std::span<const std::string> runtime_arguments,
                            LauncherSettings& settings);
// None when the user quits.
std::optional<LauncherSettings> launcher_loop(const GameDescription& description, const LauncherSettings& settings);
void launcher_picture(const GameDescription& description, const LauncherSettings& settings);
void load_start_settings(const GameDescription& description);

// None when the pack (or no pack) is set up, else why no pack is used.
std::optional<std::string> setup_language_pack(const std::string& language_disc, const std::string& language_pack,
                                               const std::filesystem::path& base_folder);

std::optional<std::filesystem::path> device_mounted_at(const std::filesystem::path& folder);
std::optional<std::filesystem::path> disc_image_in_folder(const std::filesystem::path& folder);
CdProbe probe_cd_folder(const GameDescription& description, const std::filesystem::path& folder,
                        const std::string& patch);
FlowResult install_from_cd_folder(const GameDescription& description, const std::filesystem::path& folder,
                                  const std::string& patch, const std::string& language_pack,
                                  const CdInstallProgress& progress);
FlowResult install_from_disc_image(const GameDescription& description, const std::filesystem::path& source,
                                   const InstallProgress& progress);
FlowResult copy_read_only_game_folder(const GameDescription& description, const std::filesystem::path& folder,
                                      const InstallProgress& progress);

}  // namespace recomp
