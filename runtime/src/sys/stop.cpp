#include "runtime/src/sys/stop.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

namespace recomp {
namespace {

std::string& program_name() {
  static std::string name = "vorn2-recomp";
  return name;
}

std::atomic<bool> reporting{false};

[[noreturn]] void default_handler(const std::string& message, const std::source_location& where) {
  // A second stop (another thread, or a failure inside this report) must not interleave with the first.
  if (reporting.exchange(true)) {
    static const char note[] = "a second error happened while stopping\n";
    ssize_t ignored = write(STDERR_FILENO, note, sizeof note - 1);
    (void)ignored;
    _exit(1);
  }
  std::fflush(stdout);
  std::string report = format_stop_report(program_name(), message, where);
  std::fputs(report.c_str(), stderr);
  std::fflush(stderr);
  _exit(1);
}

std::atomic<StopHandler> current_handler{&default_handler};

}  // namespace

void trace_note(std::string_view line) {
  if (!std::getenv("RECOMP_TRACE")) return;
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

namespace {

struct StopFlushes {
  std::mutex mutex;
  std::vector<std::pair<const void*, std::function<void()>>> entries;
};
StopFlushes& stop_flushes() {
  static StopFlushes flushes;
  return flushes;
}
std::atomic<bool> flushing{false};

// Once per stop; a stop raised inside a flush skips the rest.
void run_stop_flushes() {
  if (flushing.exchange(true)) return;
  StopFlushes& f = stop_flushes();
  {
    std::lock_guard lock(f.mutex);
    for (const auto& [owner, flush] : f.entries) flush();
  }
  flushing.store(false);
}

[[noreturn]] void on_terminate() {
  std::string what = "an unexpected C++ exception ended the run";
  if (auto ex = std::current_exception()) {
    try {
      std::rethrow_exception(ex);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
  }
  current_handler.store(&default_handler);
  stop(what);
}

}  // namespace

std::string format_stop_report(const std::string& program, const std::string& message,
                               const std::source_location& where) {
  return program + " stopped with an error:\n\npanicked at " + where.file_name() + ":" +
         std::to_string(where.line()) + ":" + std::to_string(where.column()) + ":\n" + message + "\n";
}

void add_stop_flush(const void* owner, std::function<void()> flush) {
  StopFlushes& f = stop_flushes();
  std::lock_guard lock(f.mutex);
  f.entries.emplace_back(owner, std::move(flush));
}

void remove_stop_flush(const void* owner) {
  StopFlushes& f = stop_flushes();
  std::lock_guard lock(f.mutex);
  std::erase_if(f.entries, [owner](const auto& e) { return e.first == owner; });
}

void stop(std::string message, std::source_location where) {
  run_stop_flushes();
  StopHandler handler = current_handler.load();
  handler(message, where);
  // A handler that returns breaks the contract; end the run anyway.
  default_handler(message, where);
}

StopHandler set_stop_handler(StopHandler handler) {
  return current_handler.exchange(handler ? handler : &default_handler);
}

void install_default_stop_handler(std::string name) {
  program_name() = std::move(name);
  current_handler.store(&default_handler);
  std::set_terminate(&on_terminate);
}

}  // namespace recomp
