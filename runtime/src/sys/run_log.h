#pragma once
// The run log, which any thread may write without waiting, and the crash report that replaces
// the plain stop report once start-up has opened the log.
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace recomp {

struct OpenedLog {
  std::filesystem::path path;
  int fd = -1;
};

// Keeps an existing "{program}.log" as "{program}-previous.log" and creates a new one.
std::optional<OpenedLog> open_log_file_in(const std::filesystem::path& folder, std::string_view program);

struct LogFolders {
  std::string program;                           // the log's name without ".log"
  std::optional<std::filesystem::path> first;    // XDG data folder, else beside the program
  std::function<std::optional<std::filesystem::path>()> fallback;  // the launcher's preference folder
};

// Opens the run log (the first folder that takes it) and writes the banner. Without a folder
// every entry is dropped.
void open_log(std::string_view title, std::string_view version, const LogFolders& folders);

// One entry: text and "\n", unbuffered. Dropped when another thread is writing.
void log_line(std::string_view text);

// The first log file opened in this process.
std::optional<std::filesystem::path> log_path();

// A script that isn't blank, or RECOMP_HEADLESS set to anything.
bool is_headless_run();

using MessageBoxFn = std::function<void(std::string_view title, std::string_view text)>;

// Makes every stop and every escaped C++ exception, on any thread, end in the crash report:
// the log entry with a backtrace, "recomp-crash.log" in the working folder, then the box (or
// standard error in headless runs) and exit code 1. Also catches host faults on threads that
// have called use_fault_stack_on_this_thread (this one included).
void install_crash_hook(std::string title, MessageBoxFn box);

// A fault handler needs its own stack to report a stack overflow; each thread sets up its own.
void use_fault_stack_on_this_thread();

// "{title} stopped with an error:\n\npanicked at {file}:{line}:{column}:\n{message}"
std::string crash_message(std::string_view title, std::string_view message, const char* file, unsigned line,
                          unsigned column);

// The log's lock: log_line only tries it. Tests hold it to see entries dropped.
std::timed_mutex& log_mutex();

}  // namespace recomp
