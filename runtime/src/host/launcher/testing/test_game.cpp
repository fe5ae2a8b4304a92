#include "runtime/src/host/launcher/testing/test_game.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "disc/testing/fixture_tools.h"
#include "runtime/src/host/launcher/process_arguments.h"
#include "runtime/src/host/launcher/settings.h"
#include "runtime/src/sys/host_library.h"
#include "runtime/src/sys/run_log.h"
#include "runtime/src/sys/sha256.h"

namespace recomp::testing {
namespace {

constexpr std::string_view kFieldOfView[] = {"90 degrees", "95 degrees", "100 degrees", "105 degrees", "Full height"};
constexpr std::string_view kHudSize[] = {"Original", "75%", "100%", "125%", "150%"};
constexpr std::string_view kLeftStick[] = {"Light push walks", "Original"};
constexpr std::string_view kResolution[] = {"Screen",      "1280 x 720", "1600 x 900",
                                            "1920 x 1080", "2560 x 1440", "3840 x 2160",
                                            "1024 x 768",  "1280 x 960", "1600 x 1200"};
constexpr LauncherOption kOptions[] = {
    {"hor_plus", "Field of view", kFieldOfView, 2, {0, 0}},
    {"hud_size", "HUD size", kHudSize, 2, {0, 1}},
    {"left_stick", "Left stick", kLeftStick, 0, {0, 0}},
    {"resolution", "Resolution", kResolution, 0, {0, 0}},
};

uint32_t seed_of(Build build) {
  switch (build) {
    case Build::v102: return 1020;
    case Build::old: return 1000;
    case Build::other_language: return 1030;
  }
  return 0;
}

}  // namespace

std::vector<uint8_t> module_bytes(Build build, size_t index) {
  return seeded_bytes(20000 + 1000 * index, seed_of(build) + static_cast<uint32_t>(index));
}

const GameDescription& test_game() {
  static std::string digests[3];
  static ModuleSpec modules[3];
  static GameDescription description;
  static bool made = false;
  if (!made) {
    for (size_t i = 0; i < 3; ++i) {
      digests[i] = sha256_hex(sha256_digest(module_bytes(Build::v102, i)));
      modules[i] = ModuleSpec{kModuleFiles[i], digests[i], i == 0 ? "patch 1.02" : "", 0};
    }
    description.title = "Vorn 2";
    description.version = "test";
    description.requirement = "the game's files at patch 1.02";
    description.options = kOptions;
    description.modules = modules;
    made = true;
  }
  return description;
}

void write_game_folder(const std::filesystem::path& folder, Build build, const std::string_view (&names)[3]) {
  for (size_t i = 0; i < 3; ++i) {
    const std::filesystem::path file = folder / names[i];
    std::filesystem::create_directories(file.parent_path());
    write_file(file, module_bytes(build, i));
  }
}

void set_test_variable(const char* name, const std::filesystem::path& value) {
  setenv(name, value.c_str(), 1);
  void* sdl = sys_dlopen_sdl3();
  if (!sdl) return;
  using GetEnvironment = void* (*)();
  using SetVariable = bool (*)(void*, const char*, const char*, bool);
  const auto get = reinterpret_cast<GetEnvironment>(sys_dlsym(sdl, "SDL_GetEnvironment"));
  const auto set = reinterpret_cast<SetVariable>(sys_dlsym(sdl, "SDL_SetEnvironmentVariable"));
  if (get && set) set(get(), name, value.c_str(), true);
}

void use_test_environment(const std::filesystem::path& root, std::vector<std::string> arguments) {
  std::filesystem::create_directories(root / "home");
  std::filesystem::create_directories(root / "beside");
  set_test_variable("HOME", root / "home");
  set_test_variable("XDG_CONFIG_HOME", root / "config");
  set_test_variable("XDG_DATA_HOME", root / "data");
  setenv("APPIMAGE", (root / "beside" / "app.AppImage").c_str(), 1);
  unsetenv("RECOMP_SCRIPT");
  unsetenv("RECOMP_HEADLESS");
  arguments.insert(arguments.begin(), "vorn2-recomp");
  set_process_arguments(std::move(arguments));
  // An earlier test's choice of the XDG folders would point into its own, deleted, root.
  use_xdg_folders(test_game().title, false);
}

namespace {
// The log of the latest open_test_log: log_path() keeps the process's first, which an earlier
// test's folder may have held.
std::optional<std::filesystem::path> g_test_log;
}  // namespace

void open_test_log(const std::filesystem::path& root) {
  std::filesystem::create_directories(root / "log");
  open_log("Vorn 2", "test", LogFolders{"test", root / "log", {}});
  g_test_log = root / "log" / "test.log";
}

std::string log_text() {
  const auto path = g_test_log ? g_test_log : log_path();
  if (!path) return {};
  std::ifstream in(*path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t count_of(std::string_view haystack, std::string_view needle) {
  size_t count = 0;
  for (size_t at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, at + 1)) ++count;
  return count;
}

}  // namespace recomp::testing
