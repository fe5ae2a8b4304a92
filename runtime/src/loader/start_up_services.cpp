#include "runtime/src/host/cd_install/cd_install.h"
#include "runtime/src/host/language_pack/language_pack.h"
#include "runtime/src/host/launcher/launcher.h"
#include "runtime/src/host/launcher/settings.h"
#include "runtime/src/host/launcher/start_decisions.h"
#include "runtime/src/host/video/host_window.h"
#include "runtime/src/host/video/message_box.h"
#include "runtime/src/loader/folder_check.h"
#include "runtime/src/loader/game_thread.h"
#include "runtime/src/loader/start_up.h"
#include "runtime/src/sys/process_exit.h"
#include "runtime/src/sys/run_log.h"


namespace recomp {

StartUpServices production_start_up_services() {
  StartUpServices s;
  s.settings_location_at_start = &settings_location_at_start;
  s.open_log = [](const GameDescription& description) {
    std::optional<std::filesystem::path> first;
    if (std::optional<FilesLocation> xdg = xdg_folders_in_use()) {
      first = xdg->data;
    } else {
      first = folder_beside_program();
    }
    open_log(description.title, description.version,
             LogFolders{program_name(), first, [&description] { return preference_folder(description.title); }});
  };
  s.install_crash_hook = [](const GameDescription& description) {
    install_crash_hook(std::string(description.title), &show_message_box);
  };
  s.xdg_folders_in_use = &xdg_folders_in_use;
  s.folder_beside_program = &folder_beside_program;
  s.launcher_picture = &launcher_picture;
  s.load_start_settings = &load_start_settings;
  s.launcher_wanted = &launcher_wanted;
  s.launcher_skip_decision = &launcher_skip_decision;
  s.launcher_loop = &launcher_loop;
  s.setup_language_pack = &setup_language_pack;
  s.desktop_mode = &desktop_mode;
  s.check_game_folder = &check_game_folder;
  s.settle_game_folder = &start_up_install_flows;
  s.log_line = &log_line;
  s.show_message_box = &show_message_box;
  s.is_headless_run = &is_headless_run;
  s.run_game = [](const GameStart& start) {
    run_game(*start.description, start.folder, start.switch_flags, start.option_values, start.command_line);
  };
  s.exit_process = &end_process;
  return s;
}

}  // namespace recomp
