#include "runtime/src/host/launcher/start_decisions.h"

#include <cstdint>
#include <cstdlib>

#include "disc/src/disc_image.h"
#include "disc/src/text.h"
#include "runtime/src/host/hotkeys/hotkeys.h"
#include "runtime/src/host/launcher/game_status.h"
#include "runtime/src/loader/folder_check.h"
#include "runtime/src/sys/host_library.h"
#include "runtime/src/sys/run_log.h"
#include "runtime/src/host/launcher/text_case.h"
#include "runtime/src/sys/stop.h"

namespace recomp {
namespace {

void* needed(void* sdl, const char* name) {
  void* fn = sys_dlsym(sdl, name);
  if (!fn) stop(std::string("this SDL3 has no ") + name);
  return fn;
}

// Whether either Shift key is held now; false when SDL3 can't be loaded or its video won't start.
bool shift_held() {
  void* sdl = sys_dlopen_sdl3();
  if (!sdl) return false;
  using Init = bool (*)(uint32_t);
  using Pump = void (*)();
  using ModState = uint16_t (*)();
  auto init = reinterpret_cast<Init>(needed(sdl, "SDL_Init"));
  if (!init(0x20)) return false;
  auto pump = reinterpret_cast<Pump>(needed(sdl, "SDL_PumpEvents"));
  auto mod_state = reinterpret_cast<ModState>(needed(sdl, "SDL_GetModState"));
  pump();
  return (mod_state() & 0x3) != 0;
}

}  // namespace

bool is_positional_argument(const std::string& argument) { return argument.size() < 2 || !argument.starts_with("--"); }

void load_start_settings(const GameDescription& description) {
  std::optional<std::string> text = read_settings_text();
  if (!text) {
    if (std::optional<std::filesystem::path> ini = launcher_ini_path(description.title)) text = read_text_file(*ini);
  }
  if (!text) return;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (const size_t equals = line.find('='); equals != std::string_view::npos)
      parse_hotkey_setting(trim_unicode_space(line.substr(0, equals)), line.substr(equals + 1));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
}

bool launcher_wanted(std::span<const std::string> arguments) {
  if (const char* script = std::getenv("RECOMP_SCRIPT")) {
    const std::string text(script);
    if (lossy_utf8(text) == text && !trim_unicode_space(text).empty()) return false;
  }
  for (const std::string& a : arguments)
    if (equals_ignoring_ascii_case(a, "--play")) return false;
  return std::getenv("RECOMP_HEADLESS") == nullptr;
}

bool launcher_skip_decision(const GameDescription& description, std::span<const std::string> arguments,
                            LauncherSettings& settings) {
  bool positional = false;
  for (const std::string& a : arguments) {
    if (equals_ignoring_ascii_case(a, "--launcher")) return false;
    positional = positional || is_positional_argument(a);
  }
  read_settings(description, settings, positional);
  if (!settings.skip_launcher) return false;
  if (shift_held()) {
    log_line("launcher: Shift held: showing the launcher");
    return false;
  }
  const GameFilesStatus status = game_files_status(description, settings.folder, settings.patch);
  if (!status.good) {
    log_line("launcher: launcher skipping is on, but the game folder no longer checks out (" + status.text +
             "): showing it");
    return false;
  }
  if (is_disc_source(settings.folder)) return false;
  if (!folder_is_writable(settings.folder)) return false;
  if (check_game_folder(description, settings.folder)) return false;
  log_line("launcher: skipped, as chosen; --launcher or Shift at start brings it back");
  log_chosen_setup(description.renderers, settings);
  return true;
}

void log_chosen_setup(std::span<const RendererChoice> renderers, const LauncherSettings& settings) {
  const std::string renderer =
      settings.renderer < renderers.size() ? std::string(renderers[settings.renderer].name) : "the game's only one";
  log_line("launcher: game " + quote_text(settings.folder) + ", renderer " + renderer + ", scale " +
           std::to_string(settings.scale) + ", fullscreen " + (settings.fullscreen ? "true" : "false") +
           ", 3D on the processor " + (settings.processor_drawing ? "true" : "false"));
}

}  // namespace recomp
