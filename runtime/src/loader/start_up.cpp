#include "runtime/src/loader/start_up.h"

#include <pthread.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "runtime/src/host/launcher/process_arguments.h"
#include "runtime/src/host/launcher/settings.h"
#include "runtime/src/loader/command_template.h"
#include "runtime/src/loader/folder_check.h"
#include "runtime/src/loader/game_folder.h"
#include "runtime/src/sys/display_text.h"
#include "runtime/src/sys/run_log.h"
#include "runtime/src/sys/stop.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

constexpr size_t kGameThreadStack = 536870912;

bool starts_with_dashes(std::string_view argument) { return argument.size() >= 2 && argument.substr(0, 2) == "--"; }

// The remainder of the first argument with this prefix (compared byte for byte) that parses.
template <class T, class Parse>
std::optional<T> first_parsed(std::span<const std::string> arguments, std::string_view prefix, Parse parse) {
  for (const std::string& argument : arguments) {
    if (!argument.starts_with(prefix)) continue;
    if (std::optional<T> value = parse(std::string_view(argument).substr(prefix.size()))) return value;
  }
  return std::nullopt;
}

std::string first_remainder(std::span<const std::string> arguments, std::string_view prefix) {
  for (const std::string& argument : arguments) {
    if (argument.starts_with(prefix)) return argument.substr(prefix.size());
  }
  return {};
}

bool any_argument_equal_ignoring_case(std::span<const std::string> arguments, std::string_view word) {
  for (const std::string& argument : arguments) {
    if (equals_ignoring_ascii_case(argument, word)) return true;
  }
  return false;
}

template <class Choice>
uint64_t settle_choice(std::span<const std::string> arguments, std::string_view prefix,
                       std::span<const Choice> choices) {
  for (const std::string& argument : arguments) {
    if (!argument.starts_with(prefix)) continue;
    const std::string_view wanted = std::string_view(argument).substr(prefix.size());
    for (size_t i = 0; i < choices.size(); ++i) {
      if (equals_ignoring_ascii_case(wanted, choices[i].name) || equals_ignoring_ascii_case(wanted, choices[i].command))
        return i;
    }
  }
  return 0;
}

std::optional<uint64_t> parse_unsigned_64(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<int64_t> parse_signed_32(std::string_view text) {
  bool negative = false;
  if (text.starts_with('+') || text.starts_with('-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || text.front() == '-' || error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  value = negative ? -value : value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return value;
}

// "W x H" from the chosen resolution, when the description has that option.
std::optional<DesktopSize> chosen_resolution(const GameDescription& description, const LauncherSettings& settings) {
  for (size_t i = 0; i < description.options.size(); ++i) {
    const LauncherOption& option = description.options[i];
    if (option.key != "resolution") continue;
    if (i >= settings.option_values.size() || settings.option_values[i] >= option.choices.size()) return std::nullopt;
    const std::string_view label = option.choices[settings.option_values[i]];
    const size_t x = label.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const std::optional<int64_t> width = parse_signed_32(trim_unicode_white_space(label.substr(0, x)));
    const std::optional<int64_t> height = parse_signed_32(trim_unicode_white_space(label.substr(x + 1)));
    if (!width || !height) return std::nullopt;
    return DesktopSize{*width, *height};
  }
  return std::nullopt;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// A language pack name names a folder; only plain codes may.
bool is_language_code(std::string_view name) {
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string ascii_upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

size_t threads_in_process() {
  std::error_code error;
  size_t count = 0;
  for (fs::directory_iterator it("/proc/self/task", error); !error && it != fs::directory_iterator();
       it.increment(error)) {
    ++count;
  }
  return count;
}

class StartUp {
 public:
  StartUp(const GameDescription& description, const StartUpServices& services)
      : description_(description), services_(services), title_(description.title) {}

  // Shown in a box, or on standard error alone when nobody is there to click it; then exit 1.
  [[noreturn]] void fail(const std::string& text) {
    if (services_.is_headless_run()) {
      std::fflush(stdout);
      std::fputs((text + "\n").c_str(), stderr);
    } else {
      services_.show_message_box(title_, text);
    }
    services_.exit_process(1);
    stop("start-up went on after its exit");
  }

  std::optional<fs::path> base_folder() const {
    if (std::optional<FilesLocation> xdg = services_.xdg_folders_in_use()) return xdg->data;
    return services_.folder_beside_program();
  }

  void set_environment(const LauncherSettings& settings) {
    // setenv racing getenv on another thread can crash; by now nothing else should run.
    if (const size_t threads = threads_in_process(); threads > 1) {
      services_.log_line("environment set while " + std::to_string(threads - 1) + " other threads run");
    }
    setenv("RECOMP_SCALE", std::to_string(settings.scale).c_str(), 1);
    if (settings.fullscreen) setenv("RECOMP_FULLSCREEN", "1", 1);
    setenv("RECOMP_ANISOTROPY", std::to_string(settings.anisotropy).c_str(), 0);
    if (settings.processor_drawing) setenv("RECOMP_GLIDE", "cpu", 0);
  }

  void set_up_language_pack(LauncherSettings& settings) {
    const fs::path base = base_folder().value_or(".");
    std::optional<std::string> problem;
    if (!is_language_code(settings.language_pack)) {
      problem = "the name " + display_text(settings.language_pack) + " isn't a language code";
      settings.language_pack.clear();
    } else {
      problem = services_.setup_language_pack(settings.language_disc, settings.language_pack, base);
    }
    if (problem) {
      const std::string line = "language pack not used: " + *problem;
      services_.log_line(line);
      std::printf("%s\n", line.c_str());
    }
  }

  void run(std::span<const std::string> arguments) {
    const SplitArguments split = split_arguments(arguments);
    const std::span<const std::string> runtime = split.runtime;
    services_.settings_location_at_start(description_, runtime);
    services_.open_log(description_);
    services_.install_crash_hook(description_);

    LauncherSettings settings = settings_from_command_line(description_, runtime, services_);
    services_.launcher_picture(description_, settings);
    services_.load_start_settings(description_);
    if (services_.launcher_wanted(runtime)) {
      bool only_options = true;
      bool window = false;
      for (const std::string& argument : runtime) {
        only_options = only_options && starts_with_dashes(argument);
        window = window || argument == "--window";
      }
      if (only_options) settings.folder.clear();
      if (!window) settings.fullscreen = true;
      if (!services_.launcher_skip_decision(description_, runtime, settings)) {
        LauncherSettings chosen = settings;
        if (services_.launcher_loop(description_, chosen) == LauncherResult::Quit) services_.exit_process(0);
        settings = std::move(chosen);
      }
    }

    set_environment(settings);
    set_up_language_pack(settings);
    const std::string command_line = game_command_line(description_, settings, split.game, services_.desktop_mode);
    const Result<std::string> settled =
        services_.settle_game_folder(description_, settings.folder, settings.patch, settings.language_pack);
    if (!settled) fail(settled.message());
    const std::string& folder = *settled;
    services_.log_line("game folder: " + display_text(folder) + "\ncommand: " + command_line);
    if (std::optional<std::string> report = services_.check_game_folder(description_, folder)) {
      services_.log_line(*report);
      fail(*report);
    }

    auto start = std::make_unique<ThreadStart>(
        ThreadStart{&services_, GameStart{&description_, folder, settings.switches, settings.option_values,
                                          command_line}});
    run_game_thread(std::move(start));
  }

 private:
  struct ThreadStart {
    const StartUpServices* services;
    GameStart game;
  };

  static void* game_thread(void* argument) {
    const std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
    use_fault_stack_on_this_thread();
    start->services->run_game(start->game);
    return nullptr;
  }

  static void run_game_thread(std::unique_ptr<ThreadStart> start) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kGameThreadStack);
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, &game_thread, start.get());
    pthread_attr_destroy(&attributes);
    if (error != 0) stop("couldn't start the game's thread");
    start.release();  // the thread owns it now
    pthread_join(thread, nullptr);
  }

  const GameDescription& description_;
  const StartUpServices& services_;
  std::string title_;
};

}  // namespace

SplitArguments split_arguments(std::span<const std::string> arguments) {
  SplitArguments split;
  bool game = false;
  for (const std::string& argument : arguments) {
    game = game || argument.starts_with('+');
    if (game && !starts_with_dashes(argument)) {
      split.game.push_back(argument);
    } else {
      split.runtime.push_back(argument);
    }
  }
  return split;
}

std::optional<uint32_t> parse_unsigned_32(std::string_view text) {
  const std::optional<uint64_t> value = parse_unsigned_64(text);
  if (!value || *value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

uint32_t settle_scale(std::span<const std::string> runtime_arguments, const char* env_scale) {
  std::optional<uint32_t> scale = first_parsed<uint32_t>(runtime_arguments, "--scale=", parse_unsigned_32);
  if (!scale && env_scale) scale = parse_unsigned_32(env_scale);
  return std::clamp<uint32_t>(scale.value_or(3), 1, 6);
}

uint32_t settle_anisotropy(std::span<const std::string> runtime_arguments) {
  const std::optional<uint32_t> level = first_parsed<uint32_t>(runtime_arguments, "--anisotropy=", parse_unsigned_32);
  if (!level) return 16;
  for (uint32_t power : {16u, 8u, 4u, 2u}) {
    if (*level >= power) return power;
  }
  return 1;
}

std::optional<uint64_t> parse_option_choice(const LauncherOption& option, std::string_view value) {
  value = trim_unicode_white_space(value);
  for (size_t i = 0; i < option.choices.size(); ++i) {
    if (equals_ignoring_ascii_case(value, option.choices[i])) return i;
  }
  const std::optional<uint64_t> index = parse_unsigned_64(value);
  if (!index || *index >= option.choices.size()) return std::nullopt;
  return index;
}

std::optional<uint64_t> option_given_on_command_line(const LauncherOption& option,
                                                     std::span<const std::string> runtime_arguments) {
  bool off = false, on = false;
  for (const std::string& argument : runtime_arguments) {
    const std::string_view text(argument);
    if (text.starts_with("--mod=")) {
      const std::string_view rest = text.substr(6);
      const size_t colon = rest.find(':');
      if (colon == std::string_view::npos || !equals_ignoring_ascii_case(rest.substr(0, colon), option.key)) continue;
      if (std::optional<uint64_t> index = parse_option_choice(option, rest.substr(colon + 1))) return index;
    } else if (text.starts_with("--mod-off=")) {
      off = off || equals_ignoring_ascii_case(text.substr(10), option.key);
    } else if (text.starts_with("--mod-on=")) {
      on = on || equals_ignoring_ascii_case(text.substr(9), option.key);
    }
  }
  if (off) return 0;
  if (on) return 1;
  return std::nullopt;
}

std::vector<bool> option_flags_from_names(std::span<const GameSwitch> switches,
                                          std::span<const std::string> runtime_arguments) {
  std::vector<bool> flags;
  for (const GameSwitch& game_switch : switches) {
    flags.push_back(any_argument_equal_ignoring_case(runtime_arguments, game_switch.word));
  }
  return flags;
}

std::string game_command_line(const GameDescription& description, const LauncherSettings& settings,
                              std::span<const std::string> game_arguments,
                              const std::function<std::optional<DesktopSize>()>& desktop) {
  std::vector<std::string_view> words =
      split_command_template(description.command_line, description.renderers, description.languages);
  if (settings.renderer < description.renderers.size()) words.push_back(description.renderers[settings.renderer].command);
  if (settings.language < description.languages.size()) words.push_back(description.languages[settings.language].command);
  std::string line;
  for (std::string_view word : words) {
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (line.find("{desktop-") != std::string::npos) {
    std::optional<DesktopSize> size = chosen_resolution(description, settings);
    if (!size) size = desktop();
    if (!size) size = DesktopSize{1920, 1080};
    replace_all(line, "{desktop-width}", std::to_string(size->width));
    replace_all(line, "{desktop-height}", std::to_string(size->height));
  }
  for (const std::string& argument : game_arguments) line += " " + argument;
  return line;
}

LauncherSettings settings_from_command_line(const GameDescription& description,
                                            std::span<const std::string> runtime_arguments,
                                            const StartUpServices& services) {
  LauncherSettings settings;
  settings.scale = settle_scale(runtime_arguments, std::getenv("RECOMP_SCALE"));
  bool folder_given = false;
  for (const std::string& argument : runtime_arguments) {
    if (!starts_with_dashes(argument)) {
      settings.folder = argument;
      folder_given = true;
      break;
    }
  }
  if (!folder_given) {
    std::optional<fs::path> base;
    if (std::optional<FilesLocation> xdg = services.xdg_folders_in_use()) {
      base = xdg->data;
    } else {
      base = services.folder_beside_program();
    }
    settings.folder = find_game_folder(description, base);
  }
  settings.files_in_xdg = services.xdg_folders_in_use().has_value();
  settings.fullscreen = any_argument_equal_ignoring_case(runtime_arguments, "--fullscreen");
  settings.processor_drawing = any_argument_equal_ignoring_case(runtime_arguments, "--drawing=processor");
  settings.anisotropy = settle_anisotropy(runtime_arguments);
  settings.switches = option_flags_from_names(description.switches, runtime_arguments);
  if (!runtime_arguments.empty()) {
    if (!description.renderers.empty()) {
      settings.renderer = settle_choice(runtime_arguments, "--renderer=", description.renderers);
    }
    settings.language = settle_choice(runtime_arguments, "--language=", description.languages);
  }
  for (const LauncherOption& option : description.options) {
    settings.option_values.push_back(option_given_on_command_line(option, runtime_arguments).value_or(option.default_index));
  }
  settings.language_disc = first_remainder(runtime_arguments, "--language-disc=");
  settings.language_pack = first_remainder(runtime_arguments, "--language-pack=");
  if (is_language_code(settings.language_pack)) settings.language_pack = ascii_upper(settings.language_pack);
  settings.patch = first_remainder(runtime_arguments, "--add-patch=");
  return settings;
}

void start_up(const GameDescription& description, std::span<const std::string> arguments,
              const StartUpServices& services) {
  // Kept whole for the installers (--install-dir=) and the launcher's settings reader.
  std::vector<std::string> all{program_name()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  set_process_arguments(std::move(all));
  StartUp(description, services).run(arguments);
}

}  // namespace recomp
