// Stand-ins for the launcher, the settings file and the installers until they are built; each
// later piece deletes what it replaces here. program_name, folder_beside_program,
// launcher_wanted, folder_is_writable and is_disc_source already follow their real rules.
#include <cstdlib>

#include "runtime/src/host/launcher/launcher.h"
#include "runtime/src/loader/folder_check.h"
#include "runtime/src/loader/game_folder.h"
#include "runtime/src/sys/display_text.h"

namespace recomp {

namespace fs = std::filesystem;

void settings_location_at_start(const GameDescription&, std::span<const std::string>) {}

std::optional<XdgFolders> xdg_folders_in_use() { return std::nullopt; }

std::optional<fs::path> folder_beside_program() {
  std::error_code error;
  fs::path program;
  if (const char* appimage = std::getenv("APPIMAGE")) {
    program = appimage;
  } else {
    program = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
  }
  if (!program.has_parent_path()) return std::nullopt;
  return program.parent_path();
}

std::string program_name() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error || program.stem().empty()) return "recomp";
  return display_text(program.stem());
}

std::optional<fs::path> launcher_preference_folder(const GameDescription&) { return std::nullopt; }

bool launcher_wanted(std::span<const std::string> runtime_arguments) {
  const char* script = std::getenv("RECOMP_SCRIPT");
  if (script && std::string_view(script).find_first_not_of(" \t\n\v\f\r") != std::string_view::npos) return false;
  if (std::getenv("RECOMP_HEADLESS")) return false;
  for (const std::string& argument : runtime_arguments) {
    if (equals_ignoring_ascii_case(argument, "--play")) return false;
  }
  return true;
}

bool launcher_skip_decision(const GameDescription& description, std::span<const std::string>,
                            LauncherSettings& settings) {
  // Without a launcher window the settled folder must not stay empty.
  if (settings.folder.empty()) {
    std::optional<fs::path> base;
    if (std::optional<XdgFolders> xdg = xdg_folders_in_use()) {
      base = xdg->data;
    } else {
      base = folder_beside_program();
    }
    settings.folder = find_game_folder(description, base);
  }
  return true;
}

std::optional<LauncherSettings> launcher_loop(const GameDescription&, const LauncherSettings& settings) {
  return settings;
}

void launcher_picture(const GameDescription&, const LauncherSettings&) {}

void load_start_settings(const GameDescription&) {}

std::optional<std::string> setup_language_pack(const std::string&, const std::string& language_pack, const fs::path&) {
  if (language_pack.empty()) return std::nullopt;
  return "language packs aren't available in this build";
}

std::optional<fs::path> device_mounted_at(const fs::path& folder) { return disc_device_at(folder); }

std::optional<fs::path> disc_image_in_folder(const fs::path& folder) { return find_disc_image_in(folder); }

CdProbe probe_cd_folder(const GameDescription&, const fs::path&, const std::string&) { return CdProbe{}; }

FlowResult install_from_cd_folder(const GameDescription&, const fs::path&, const std::string&, const std::string&,
                                  const CdInstallProgress&) {
  return FlowResult::failure("installing from a disc isn't built yet");
}

FlowResult install_from_disc_image(const GameDescription&, const fs::path&, const InstallProgress&) {
  return FlowResult::failure("installing from a disc isn't built yet");
}

FlowResult copy_read_only_game_folder(const GameDescription&, const fs::path& folder, const InstallProgress&) {
  return FlowResult::success(folder.native());
}

}  // namespace recomp
