#include "runtime/src/sys/run_log.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

#include "runtime/src/sys/process_exit.h"
#include "runtime/src/sys/stop.h"

namespace recomp {
namespace {

constexpr const char kCrashFile[] = "recomp-crash.log";

struct RuntimeLog {
  std::timed_mutex mutex;
  int fd = -1;  // guarded by mutex
  // The same descriptor for the fault handler, which can't take a lock.
  std::atomic<int> fault_fd{-1};
  std::mutex path_mutex;
  std::optional<std::filesystem::path> path;  // the first file opened; never changes after
};

RuntimeLog& runtime_log() {
  static RuntimeLog* log = new RuntimeLog;  // never destroyed: other threads may log at exit
  return *log;
}

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

bool is_blank(std::string_view text) {
  return text.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos;
}

// ---- the crash hook ----

struct CrashHook {
  std::string title;
  MessageBoxFn box;
};

CrashHook& crash_hook() {
  static CrashHook* hook = new CrashHook;
  return *hook;
}

std::atomic<bool> crash_reporting{false};
std::atomic<std::thread::id> crash_thread{};

std::string demangled_frame(const char* symbol) {
  // glibc's form: "module(mangled+0xoffset) [0xaddress]".
  std::string_view text(symbol);
  const size_t open = text.find('(');
  const size_t plus = text.find('+', open == std::string_view::npos ? 0 : open);
  if (open == std::string_view::npos || plus == std::string_view::npos || plus == open + 1) return std::string(text);
  const std::string mangled(text.substr(open + 1, plus - open - 1));
  int status = 0;
  char* name = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
  if (status != 0 || !name) return std::string(text);
  std::string out = std::string(text.substr(0, open + 1)) + name + std::string(text.substr(plus));
  std::free(name);
  return out;
}

std::string backtrace_text() {
  void* frames[64];
  const int count = backtrace(frames, 64);
  char** symbols = backtrace_symbols(frames, count);
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += "  ";
    out += symbols ? demangled_frame(symbols[i]) : "?";
    out += '\n';
  }
  std::free(symbols);
  return out;
}

// The crash entry is the one entry that must not be lost: wait a little for the lock, then write
// anyway.
void log_crash_entry(std::string_view text) {
  RuntimeLog& log = runtime_log();
  if (log.mutex.try_lock_for(std::chrono::milliseconds(200))) {
    if (log.fd >= 0) write_all(log.fd, text);
    log.mutex.unlock();
    return;
  }
  const int fd = log.fault_fd.load();
  if (fd >= 0) write_all(fd, text);
}

void write_crash_file(std::string_view text) {
  // A link here is someone else's file: no crash file rather than writing through it.
  const int fd = open(kCrashFile, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;
  write_all(fd, text);
  close(fd);
}

[[noreturn]] void crash_handler(const std::string& stop_message, const std::source_location& where) {
  if (crash_reporting.exchange(true)) {
    if (crash_thread.load() == std::this_thread::get_id()) {
      static const char note[] = "a second error happened while stopping\n";
      write_all(STDERR_FILENO, note);
      _exit(1);
    }
    // Another thread is reporting; its report ends the process.
    for (;;) pause();
  }
  crash_thread.store(std::this_thread::get_id());
  const CrashHook& hook = crash_hook();
  const std::string message = crash_message(hook.title, stop_message, where.file_name(), where.line(), where.column());
  log_crash_entry("\n" + message + "\n\nbacktrace:\n" + backtrace_text());
  write_crash_file(message + "\n");
  std::string box_text = message;
  if (const std::optional<std::filesystem::path> path = log_path()) {
    box_text += "\n\nPlease send this file with your report:\n" + path->string();
  }
  if (is_headless_run() || !hook.box) {
    std::fflush(stdout);
    write_all(STDERR_FILENO, box_text + "\n");
  } else {
    hook.box(hook.title, box_text);
  }
  end_process(1);
}

[[noreturn]] void on_terminate() {
  std::string what = "an unexpected C++ exception ended the run";
  if (std::exception_ptr ex = std::current_exception()) {
    try {
      std::rethrow_exception(ex);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
  }
  stop(what);
}

// ---- host faults ----

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr size_t kFaultTextSize = 512;
// Preformatted at install time: a signal handler may only make async-signal-safe calls.
char fault_texts[4][kFaultTextSize];
size_t fault_lengths[4];

void on_fault(int signal) {
  size_t k = 0;
  while (k < 3 && kFaultSignals[k] != signal) ++k;
  const std::string_view text(fault_texts[k], fault_lengths[k]);
  write_all(STDERR_FILENO, text);
  write_all(STDERR_FILENO, "\n");
  const int crash = open(kCrashFile, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (crash >= 0) {
    write_all(crash, text);
    write_all(crash, "\n");
    close(crash);
  }
  const int log = runtime_log().fault_fd.load();
  if (log >= 0) {
    write_all(log, "\n");
    write_all(log, text);
    write_all(log, "\n");
  }
  _exit(1);
}

void install_fault_handlers(std::string_view title) {
  for (size_t k = 0; k < 4; ++k) {
    const std::string text = std::string(title) + " stopped with an error:\n\nthe program hit a fault (signal " +
                             std::to_string(kFaultSignals[k]) + ")";
    fault_lengths[k] = std::min(text.size(), kFaultTextSize);
    std::memcpy(fault_texts[k], text.data(), fault_lengths[k]);
    struct sigaction action {};
    action.sa_handler = &on_fault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigaction(kFaultSignals[k], &action, nullptr);
  }
}

struct FaultStack {
  void* memory = nullptr;
  size_t size = 0;
  ~FaultStack() {
    if (!memory) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(memory, size);
  }
};

}  // namespace

std::optional<OpenedLog> open_log_file_in(const std::filesystem::path& folder, std::string_view program) {
  const std::filesystem::path path = folder / (std::string(program) + ".log");
  std::error_code error;
  if (std::filesystem::exists(path, error)) {
    std::filesystem::rename(path, folder / (std::string(program) + "-previous.log"), error);
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::nullopt;
  return OpenedLog{path, fd};
}

void open_log(std::string_view title, std::string_view version, const LogFolders& folders) {
  std::optional<OpenedLog> opened;
  if (folders.first) opened = open_log_file_in(*folders.first, folders.program);
  if (!opened && folders.fallback) {
    if (std::optional<std::filesystem::path> folder = folders.fallback()) {
      opened = open_log_file_in(*folder, folders.program);
    }
  }
  if (opened) {
    RuntimeLog& log = runtime_log();
    {
      std::lock_guard path_lock(log.path_mutex);
      if (!log.path) log.path = opened->path;
    }
    std::lock_guard lock(log.mutex);
    if (log.fd >= 0) close(log.fd);
    log.fd = opened->fd;
    log.fault_fd.store(opened->fd);
  }
  log_line(std::string(title) + " " + std::string(version) + ", on linux x86_64");
}

void log_line(std::string_view text) {
  RuntimeLog& log = runtime_log();
  std::unique_lock lock(log.mutex, std::try_to_lock);
  if (!lock.owns_lock() || log.fd < 0) return;
  std::string entry(text);
  entry += '\n';
  write_all(log.fd, entry);
}

std::optional<std::filesystem::path> log_path() {
  RuntimeLog& log = runtime_log();
  std::lock_guard lock(log.path_mutex);
  return log.path;
}

bool is_headless_run() {
  const char* script = std::getenv("RECOMP_SCRIPT");
  return (script && !is_blank(script)) || std::getenv("RECOMP_HEADLESS") != nullptr;
}

std::string crash_message(std::string_view title, std::string_view message, const char* file, unsigned line,
                          unsigned column) {
  return std::string(title) + " stopped with an error:\n\npanicked at " + file + ":" + std::to_string(line) + ":" +
         std::to_string(column) + ":\n" + std::string(message);
}

void install_crash_hook(std::string title, MessageBoxFn box) {
  install_fault_handlers(title);
  use_fault_stack_on_this_thread();
  CrashHook& hook = crash_hook();
  hook.title = std::move(title);
  hook.box = std::move(box);
  set_stop_handler(&crash_handler);
  std::set_terminate(&on_terminate);
}

void use_fault_stack_on_this_thread() {
  thread_local FaultStack stack;
  if (stack.memory) return;
  const size_t size = std::max<size_t>(SIGSTKSZ, 64 * 1024);
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;
  stack_t alt{};
  alt.ss_sp = memory;
  alt.ss_size = size;
  if (sigaltstack(&alt, nullptr) != 0) {
    munmap(memory, size);
    return;
  }
  stack.memory = memory;
  stack.size = size;
}

std::timed_mutex& log_mutex() { return runtime_log().mutex; }

}  // namespace recomp
