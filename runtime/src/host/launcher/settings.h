#pragma once
// Where the system keeps its files, the settings file with its grammar, and its writes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "disc/src/result.h"
#include "runtime/src/loader/game_description.h"

namespace recomp {

// Marks a settings file as the system's own.
inline constexpr std::string_view SETTINGS_HEADER = "; Launcher settings for this recompiled game\n";
inline constexpr std::string_view kPreferenceOrganisation = "Rararorave Vadir";

// The XDG pair when the system's files live in the XDG folders.
struct FilesLocation {
  std::filesystem::path config;
  std::filesystem::path data;
};

// The player's launcher choices.
struct LauncherSettings {
  std::string folder;
  std::vector<bool> switches;
  std::vector<uint64_t> option_values;
  std::string language_disc;
  std::string language_pack;
  std::string patch;
  uint64_t renderer = 0;
  uint64_t language = 0;
  uint32_t scale = 3;
  uint32_t anisotropy = 16;
  bool fullscreen = false;
  bool processor_drawing = false;
  bool files_in_xdg = false;
  bool skip_launcher = false;
};

std::string program_name();
std::optional<std::filesystem::path> folder_beside_program();
std::optional<std::filesystem::path> env_folder_or_home(const char* variable, std::string_view fallback);
std::optional<FilesLocation> xdg_folders(std::string_view title);
std::optional<FilesLocation> xdg_folders_in_use();
void use_xdg_folders(std::string_view title, bool on);
void settings_location_at_start(const GameDescription& description, std::span<const std::string> arguments);

std::optional<std::filesystem::path> settings_file_path();
std::optional<std::string> read_settings_text();
std::optional<std::filesystem::path> launcher_ini_path(std::string_view title);
std::optional<std::filesystem::path> preference_folder(std::string_view title);

// The system's own arguments: the kept process arguments after the program's name, up to the
// first that begins with "+".
std::vector<std::string> own_arguments();
// Applies the settings file over the start values; command-line options keep precedence.
void read_settings(const GameDescription& description, LauncherSettings& settings, bool positional_given);

// The whole text the launcher saves.
std::string launcher_settings_text(const GameDescription& description, const LauncherSettings& settings);
// Writes it to the settings file, else to "launcher.ini", after settling the files location.
void save_launcher_settings(const GameDescription& description, const LauncherSettings& settings);
std::string folder_text_for_saving(std::string_view folder);
// Rewrites the "mod.<key>" lines during the game. A file that can't be read as text is kept as
// it is; the failure (also logged) is for the player.
Result<void> write_mod_setting(std::string_view title, std::string_view key, uint64_t index);

// Text of a regular file when it is valid UTF-8.
std::optional<std::string> read_text_file(const std::filesystem::path& path);
// Replaces a file's whole text in one rename (a linked file is replaced at its target), keeping
// the replaced file's mode.
Result<void> write_text_file_atomically(const std::filesystem::path& path, std::string_view text);

}  // namespace recomp
