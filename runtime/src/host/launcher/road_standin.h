#pragma once
// Stand-in for the start-up road's services (game-folder check, run log, SHA-256, SDL3 loading,
// message box, kept process arguments) until that work is on main. Names and signatures are
// those of the real units; once they land, include them instead and delete this file and its .cpp.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/src/loader/game_description.h"

namespace recomp {

// --- game-folder check ---
std::optional<std::filesystem::path> find_file_ignoring_case(const std::filesystem::path& folder,
                                                             std::string_view relative);
// Nothing when the folder passes, else the report for the user.
std::optional<std::string> check_game_folder(const GameDescription& description, const std::string& folder);
// Logs "checked ..." once per (path, digest) pair in the process.
void log_module_check(const ModuleSpec& spec, std::string_view path, uint64_t size, std::string_view digest);

// --- run log ---
struct LogFolders {
  std::string program;
  std::optional<std::filesystem::path> first;
  std::function<std::optional<std::filesystem::path>()> fallback;
};
void open_log(std::string_view title, std::string_view version, const LogFolders& folders);
void log_line(std::string_view text);
std::optional<std::filesystem::path> log_path();
// A script that isn't blank, or RECOMP_HEADLESS set to anything.
bool is_headless_run();

// --- SHA-256 ---
using Sha256 = std::array<uint8_t, 32>;
Sha256 sha256_digest(std::span<const uint8_t> bytes);
std::string sha256_hex(const Sha256& digest);

// --- SDL3 loading ---
void* sys_dlopen_sdl3();
void* sys_dlsym(void* handle, std::string_view name);

// --- message box: standard error only in headless runs ---
void show_message_box(std::string_view title, std::string_view message);

// --- the process arguments start-up keeps ---
void set_process_arguments(std::vector<std::string> arguments);
// Every argument, the program's name first.
std::vector<std::string> process_arguments();

}  // namespace recomp
