#include "runtime/src/host/launcher/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <random>

#include "disc/src/disc_image.h"
#include "disc/src/text.h"
#include "runtime/src/host/hotkeys/hotkeys.h"
#include "runtime/src/host/launcher/process_arguments.h"
#include "runtime/src/sys/host_library.h"
#include "runtime/src/sys/run_log.h"
#include "runtime/src/host/launcher/text_case.h"
#include "runtime/src/sys/stop.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

std::mutex g_location_mutex;
std::optional<FilesLocation> g_location;

bool begins_with_header(const std::optional<std::string>& text) {
  return text && text->size() >= SETTINGS_HEADER.size() && text->starts_with(SETTINGS_HEADER);
}

fs::path settings_name() { return program_name() + ".settings.ini"; }

// Lines split at line feeds, a carriage return before one dropped.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<uint32_t> parse_decimal(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

uint32_t clamp_scale(uint32_t scale) { return scale < 1 ? 1 : (scale > 6 ? 6 : scale); }

bool any_argument_begins(std::span<const std::string> arguments, std::string_view prefix) {
  for (const std::string& a : arguments)
    if (a.starts_with(prefix)) return true;
  return false;
}

// "--mod=<key>:<value>", "--mod-on=<key>" or "--mod-off=<key>" names the option.
bool option_on_command_line(const LauncherOption& option, std::span<const std::string> arguments) {
  const std::string key(option.key);
  for (const std::string& a : arguments) {
    if (a.starts_with("--mod=" + key + ":") || a == "--mod-on=" + key || a == "--mod-off=" + key) return true;
  }
  return false;
}

uint64_t option_value(const LauncherOption& option, std::string_view value) {
  value = trim_unicode_space(value);
  for (size_t i = 0; i < option.choices.size(); ++i)
    if (equals_ignoring_ascii_case(option.choices[i], value)) return i;
  if (auto n = parse_decimal(value); n && *n < option.choices.size()) return *n;
  return option.default_index;
}

template <class Entries>
std::optional<uint64_t> entry_named(const Entries& entries, std::string_view value) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (equals_ignoring_ascii_case(entries[i].command, value) || equals_ignoring_ascii_case(entries[i].name, value)) return i;
  return std::nullopt;
}

// A fresh name beside the file for its replacement.
std::string temporary_name(const fs::path& target) {
  static std::atomic<uint64_t> counter{0};
  std::random_device random;
  return "." + target.filename().string() + "." + std::to_string(getpid()) + "." + std::to_string(counter++) + "." +
         std::to_string(random()) + ".tmp";
}

}  // namespace

std::string program_name() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return "recomp";
  const std::string stem = lossy_utf8(program.stem().native());
  return stem.empty() ? "recomp" : stem;
}

std::optional<fs::path> folder_beside_program() {
  fs::path program;
  if (const char* appimage = std::getenv("APPIMAGE")) {
    program = appimage;
  } else {
    std::error_code error;
    program = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
  }
  if (program.empty() || !program.has_parent_path()) return std::nullopt;
  return program.parent_path();
}

std::optional<fs::path> env_folder_or_home(const char* variable, std::string_view fallback) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return fs::path(value);
  const char* home = std::getenv("HOME");
  if (!home) return std::nullopt;
  return fs::path(home) / fallback;
}

std::optional<FilesLocation> xdg_folders(std::string_view title) {
  std::string name = text_lower(title);
  for (char& c : name)
    if (c == ' ') c = '-';
  name += "-kesh";
  const std::optional<fs::path> config = env_folder_or_home("XDG_CONFIG_HOME", ".config");
  if (!config) return std::nullopt;
  const std::optional<fs::path> data = env_folder_or_home("XDG_DATA_HOME", ".local/share");
  if (!data) return std::nullopt;
  return FilesLocation{*config / name, *data / name};
}

std::optional<FilesLocation> xdg_folders_in_use() {
  std::lock_guard lock(g_location_mutex);
  return g_location;
}

void use_xdg_folders(std::string_view title, bool on) {
  const std::optional<FilesLocation> pair = xdg_folders(title);
  if (!pair) return;
  std::error_code error;
  if (on) {
    bool made = true;
    fs::create_directories(pair->config, error);
    made = made && !error && fs::is_directory(pair->config);
    if (made) {
      fs::create_directories(pair->data, error);
      made = !error && fs::is_directory(pair->data);
    }
    if (made) {
      const fs::path file = pair->config / settings_name();
      struct stat info {};
      if (lstat(file.c_str(), &info) != 0) made = write_text_file_atomically(file, SETTINGS_HEADER).ok();
    }
    if (!made) {
      log_line("launcher: couldn't make " + display_path(pair->config) + " and " + display_path(pair->data) +
               ": files stay beside the program");
      return;
    }
    std::lock_guard lock(g_location_mutex);
    g_location = pair;
    return;
  }
  {
    std::lock_guard lock(g_location_mutex);
    g_location.reset();
  }
  for (const fs::path& name : {settings_name(), fs::path("settings.ini")}) {
    const fs::path file = pair->config / name;
    if (begins_with_header(read_text_file(file))) fs::remove(file, error);
  }
  // Only when empty.
  ::rmdir(pair->config.c_str());
}

void settings_location_at_start(const GameDescription& description, std::span<const std::string> arguments) {
  bool xdg_asked = false;
  for (const std::string& a : arguments)
    if (equals_ignoring_ascii_case(a, "--xdg")) xdg_asked = true;
  const std::optional<FilesLocation> pair = xdg_folders(description.title);
  if (!pair) return;
  const bool counts = begins_with_header(read_text_file(pair->config / settings_name())) ||
                      begins_with_header(read_text_file(pair->config / "settings.ini"));
  if (xdg_asked || counts) use_xdg_folders(description.title, true);
}

std::optional<fs::path> settings_file_path() {
  std::optional<fs::path> folder;
  if (std::optional<FilesLocation> pair = xdg_folders_in_use()) {
    folder = pair->config;
  } else {
    folder = folder_beside_program();
  }
  if (!folder) return std::nullopt;
  const fs::path path = *folder / settings_name();
  if (const std::optional<std::string> text = read_text_file(path)) {
    if (begins_with_header(text)) return path;
    return std::nullopt;
  }
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 && errno == ENOENT) return path;
  return std::nullopt;
}

std::optional<std::string> read_settings_text() {
  const std::optional<fs::path> path = settings_file_path();
  if (!path) return std::nullopt;
  if (std::optional<std::string> text = read_text_file(*path)) return text;
  std::optional<std::string> other = read_text_file(path->parent_path() / "settings.ini");
  if (begins_with_header(other)) return other;
  return std::nullopt;
}

std::optional<fs::path> launcher_ini_path(std::string_view title) {
  void* sdl = sys_dlopen_sdl3();
  if (!sdl) return std::nullopt;
  using GetPrefPath = char* (*)(const char*, const char*);
  auto get_pref_path = reinterpret_cast<GetPrefPath>(sys_dlsym(sdl, "SDL_GetPrefPath"));
  if (!get_pref_path) stop("this SDL3 has no SDL_GetPrefPath");
  std::string application(title);
  if (application.find('\0') != std::string::npos) application.clear();
  char* folder = get_pref_path(std::string(kPreferenceOrganisation).c_str(), application.c_str());
  if (!folder) return std::nullopt;
  fs::path path = fs::path(lossy_utf8(folder)) / "launcher.ini";
  using Free = void (*)(void*);
  if (auto sdl_free = reinterpret_cast<Free>(sys_dlsym(sdl, "SDL_free"))) sdl_free(folder);
  return path;
}

std::optional<fs::path> preference_folder(std::string_view title) {
  std::optional<fs::path> ini = launcher_ini_path(title);
  if (!ini) return std::nullopt;
  return ini->parent_path();
}

std::vector<std::string> own_arguments() {
  std::vector<std::string> all = process_arguments();
  std::vector<std::string> own;
  for (size_t i = 1; i < all.size(); ++i) {
    if (all[i].starts_with('+')) break;
    own.push_back(all[i]);
  }
  return own;
}

void read_settings(const GameDescription& description, LauncherSettings& settings, bool positional_given) {
  const std::vector<std::string> arguments = own_arguments();
  const bool renderer_given = any_argument_begins(arguments, "--renderer=");
  const bool language_given = any_argument_begins(arguments, "--language=");

  std::optional<std::string> text = read_settings_text();
  if (!text) {
    if (std::optional<fs::path> ini = launcher_ini_path(description.title)) text = read_text_file(*ini);
  }
  if (!text) return;

  for (std::string_view line : split_lines(*text)) {
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = trim_unicode_space(line.substr(0, equals));
    const std::string_view raw = line.substr(equals + 1);
    const std::string_view value = trim_unicode_space(raw);

    if (key == "scale") {
      if (auto n = parse_decimal(value)) settings.scale = *n;
      settings.scale = clamp_scale(settings.scale);
      continue;
    }
    if (key == "fullscreen") {
      settings.fullscreen = value == "1";
      continue;
    }
    if (key == "skip_launcher") {
      settings.skip_launcher = value == "1";
      continue;
    }
    if (key == "folder" && !positional_given && !value.empty()) {
      settings.folder = std::string(value);
      std::error_code error;
      const fs::path named(settings.folder);
      if (fs::is_regular_file(named, error) && !is_disc_source(named)) {
        settings.folder = display_path(fs::absolute(named, error).parent_path());
      }
      continue;
    }
    if (parse_hotkey_setting(key, raw)) continue;

    bool handled = true;
    if (key == "language-pack" && !any_argument_begins(arguments, "--language-pack=")) {
      settings.language_pack = text_upper(value);
    } else if (key == "language-disc" && !any_argument_begins(arguments, "--language-disc=")) {
      settings.language_disc = std::string(value);
    } else if (key == "renderer" && !renderer_given) {
      if (auto i = entry_named(description.renderers, value)) settings.renderer = *i;
    } else if (key == "language" && !language_given) {
      if (auto i = entry_named(description.languages, value)) settings.language = *i;
    } else if (key == "drawing" && !any_argument_begins(arguments, "--drawing=")) {
      settings.processor_drawing = value == "processor";
    } else {
      handled = false;
    }
    if (handled) continue;

    for (size_t i = 0; i < description.switches.size() && i < settings.switches.size(); ++i) {
      if (key == description.switches[i].word) settings.switches[i] = value == "1";
    }
    if (key.starts_with("mod.")) {
      for (size_t i = 0; i < description.options.size() && i < settings.option_values.size(); ++i) {
        const LauncherOption& option = description.options[i];
        if (key.substr(4) != option.key || option_on_command_line(option, arguments)) continue;
        settings.option_values[i] = option_value(option, value);
      }
    }
  }
}

std::string folder_text_for_saving(std::string_view folder) {
  std::error_code error;
  const fs::path resolved = fs::canonical(fs::path(folder), error);
  std::string text = error ? std::string(folder) : display_path(resolved);
  if (text.starts_with("\\\\?\\")) text.erase(0, 4);
  return text;
}

std::string launcher_settings_text(const GameDescription& description, const LauncherSettings& settings) {
  std::string out(SETTINGS_HEADER);
  out += "folder=" + folder_text_for_saving(settings.folder) + "\n";
  out += "scale=" + std::to_string(settings.scale) + "\n";
  out += std::string("fullscreen=") + (settings.fullscreen ? "1" : "0") + "\n";
  out += std::string("drawing=") + (settings.processor_drawing ? "processor" : "card") + "\n";
  if (settings.renderer < description.renderers.size())
    out += "renderer=" + std::string(description.renderers[settings.renderer].name) + "\n";
  if (settings.language < description.languages.size())
    out += "language=" + std::string(description.languages[settings.language].name) + "\n";
  out += "language-disc=" + settings.language_disc + "\n";
  out += "language-pack=" + settings.language_pack + "\n";
  for (size_t i = 0; i < description.switches.size() && i < settings.switches.size(); ++i)
    out += std::string(description.switches[i].word) + "=" + (settings.switches[i] ? "1" : "0") + "\n";
  for (size_t i = 0; i < description.options.size() && i < settings.option_values.size(); ++i)
    out += "mod." + std::string(description.options[i].key) + "=" + std::to_string(settings.option_values[i]) + "\n";
  out += std::string("skip_launcher=") + (settings.skip_launcher ? "1" : "0") + "\n";
  const std::vector<HotkeyCode> codes = hotkey_get();
  out += hotkey_settings_lines(HOTKEY_DEFINITIONS, codes);
  return out;
}

void save_launcher_settings(const GameDescription& description, const LauncherSettings& settings) {
  const std::string text = launcher_settings_text(description, settings);
  if (settings.files_in_xdg != xdg_folders_in_use().has_value()) {
    log_line(settings.files_in_xdg ? "launcher: files kept in the XDG folders" : "launcher: files kept beside the program");
    use_xdg_folders(description.title, settings.files_in_xdg);
  }
  if (std::optional<fs::path> path = settings_file_path()) {
    if (write_text_file_atomically(*path, text)) return;
  }
  if (std::optional<fs::path> ini = launcher_ini_path(description.title)) {
    (void)write_text_file_atomically(*ini, text);
  }
}

Result<void> write_mod_setting(std::string_view title, std::string_view key, uint64_t index) {
  std::optional<fs::path> target = settings_file_path();
  std::error_code error;
  if (target && !fs::exists(*target, error)) target.reset();
  if (!target) target = launcher_ini_path(title);
  if (!target) return {};
  std::optional<std::string> text = read_text_file(*target);
  struct stat info {};
  if (!text && lstat(target->c_str(), &info) == 0) {
    // Replaced by one line, every other choice in it would be lost.
    const std::string message = display_path(*target) + " can't be written: it can't be read as text";
    log_line("settings: " + message + ", so it is kept as it is");
    return fail(message);
  }
  if (!text) text = std::string(SETTINGS_HEADER);
  const std::string wanted = "mod." + std::string(key);
  const std::string new_line = wanted + "=" + std::to_string(index);
  std::string out;
  bool replaced = false;
  for (std::string_view line : split_lines(*text)) {
    const size_t equals = line.find('=');
    if (equals != std::string_view::npos && trim_unicode_space(line.substr(0, equals)) == wanted) {
      out += new_line;
      replaced = true;
    } else {
      out += line;
    }
    out += '\n';
  }
  if (!replaced) out += new_line + "\n";
  Result<void> written = write_text_file_atomically(*target, out);
  if (!written) log_line("settings: " + written.message());
  return written;
}

std::optional<std::string> read_text_file(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::string text;
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  char buffer[65536];
  while (ok) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  if (!ok || lossy_utf8(text) != text) return std::nullopt;
  return text;
}

Result<void> write_text_file_atomically(const fs::path& path, std::string_view text) {
  fs::path target = path;
  std::error_code error;
  if (fs::is_symlink(path, error)) {
    // Replace the link's target, so the link stays.
    target = fs::weakly_canonical(path, error);
    if (error) return fail(display_path(path) + " can't be written: " + os_error_text(error.value()));
  }
  const fs::path temporary = target.parent_path() / temporary_name(target);
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return fail(display_path(target) + " can't be written: " + os_error_text(errno));
  size_t done = 0;
  int failure = 0;
  // The replacement takes the replaced file's mode, not 0666 less the umask.
  struct stat replaced {};
  if (stat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode) && fchmod(fd, replaced.st_mode & 07777) != 0)
    failure = errno;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (!failure && fsync(fd) != 0) failure = errno;
  if (close(fd) != 0 && !failure) failure = errno;
  if (!failure && ::rename(temporary.c_str(), target.c_str()) != 0) failure = errno;
  if (failure) {
    ::unlink(temporary.c_str());
    return fail(display_path(target) + " can't be written: " + os_error_text(failure));
  }
  // The rename itself lasts only once the folder is on disk too.
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
  if (const int folder_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder_fd >= 0) {
    fsync(folder_fd);
    close(folder_fd);
  }
  return {};
}

}  // namespace recomp
