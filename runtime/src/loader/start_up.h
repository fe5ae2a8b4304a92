#pragma once
// Everything the main thread does: the user's choices from the command line, the environment
// and the launcher, the game's command line, a game folder that passes the check, and the game
// thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "disc/src/result.h"
#include "runtime/src/host/launcher/launcher.h"
#include "runtime/src/host/launcher/settings.h"
#include "runtime/src/host/video/host_window.h"
#include "runtime/src/loader/game_description.h"

namespace recomp {

// Arguments before the first one that begins with "+" are the runtime's; from there on, those
// that begin with "--" still are, and the others go to the game.
struct SplitArguments {
  std::vector<std::string> runtime;
  std::vector<std::string> game;
};
SplitArguments split_arguments(std::span<const std::string> arguments);

// Unsigned 32-bit decimal, one optional leading "+", the whole text; nothing trimmed.
std::optional<uint32_t> parse_unsigned_32(std::string_view text);

// "--scale=", else RECOMP_SCALE (env_scale, may be null), else 3; limited to 1..6.
uint32_t settle_scale(std::span<const std::string> runtime_arguments, const char* env_scale);
// "--anisotropy=" rounded down to 1, 2, 4, 8 or 16; 16 without one.
uint32_t settle_anisotropy(std::span<const std::string> runtime_arguments);

// A choice label (any case) or an index below the number of choices, after trimming.
std::optional<uint64_t> parse_option_choice(const LauncherOption& option, std::string_view value);
// "--mod=KEY:VALUE" (valid) wins over "--mod-off=KEY" (0), which wins over "--mod-on=KEY" (1).
std::optional<uint64_t> option_given_on_command_line(const LauncherOption& option,
                                                     std::span<const std::string> runtime_arguments);
std::vector<bool> option_flags_from_names(std::span<const GameSwitch> switches,
                                          std::span<const std::string> runtime_arguments);

// The game's command line: the template's words, the chosen renderer's and language's command
// texts, the desktop size filled in, then the game arguments. desktop is asked only when the
// template needs it and no resolution choice gives the size.
std::string game_command_line(const GameDescription& description, const LauncherSettings& settings,
                              std::span<const std::string> game_arguments,
                              const std::function<std::optional<DesktopSize>()>& desktop);

// What the game thread gets; nothing else stays alive for it.
struct GameStart {
  const GameDescription* description = nullptr;
  std::string folder;
  std::vector<bool> switch_flags;
  std::vector<uint64_t> option_values;
  std::string command_line;
};

// Every outside call start-up makes. main passes production_start_up_services(); tests pass fakes.
struct StartUpServices {
  std::function<void(const GameDescription&, std::span<const std::string>)> settings_location_at_start;
  std::function<void(const GameDescription&)> open_log;
  std::function<void(const GameDescription&)> install_crash_hook;
  std::function<std::optional<FilesLocation>()> xdg_folders_in_use;
  std::function<std::optional<std::filesystem::path>()> folder_beside_program;
  std::function<void(const GameDescription&, const LauncherSettings&)> launcher_picture;
  std::function<void(const GameDescription&)> load_start_settings;
  std::function<bool(std::span<const std::string>)> launcher_wanted;
  std::function<bool(const GameDescription&, std::span<const std::string>, LauncherSettings&)> launcher_skip_decision;
  std::function<LauncherResult(const GameDescription&, LauncherSettings&)> launcher_loop;
  std::function<std::optional<std::string>(const std::string&, const std::string&, const std::filesystem::path&)>
      setup_language_pack;
  std::function<std::optional<DesktopSize>()> desktop_mode;
  std::function<std::optional<std::string>(const GameDescription&, const std::string&)> check_game_folder;
  // The game folder to play (installed, unpacked or copied where needed), or the message to show.
  std::function<Result<std::string>(const GameDescription&, const std::string&, const std::string&, std::string_view)>
      settle_game_folder;
  std::function<void(std::string_view)> log_line;
  std::function<void(std::string_view, std::string_view)> show_message_box;
  std::function<bool()> is_headless_run;
  std::function<void(const GameStart&)> run_game;
  // Must not return.
  std::function<void(int)> exit_process;
};

StartUpServices production_start_up_services();

// Returns when the game thread has returned; every other end is an exit through the services.
void start_up(const GameDescription& description, std::span<const std::string> arguments,
              const StartUpServices& services);

// Steps before the launcher: the settings from the command line and the environment.
LauncherSettings settings_from_command_line(const GameDescription& description,
                                            std::span<const std::string> runtime_arguments,
                                            const StartUpServices& services);

}  // namespace recomp
