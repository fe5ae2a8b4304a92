// Time, environment, error texts and the current folder.
#include <time.h>

#include <cstring>
#include <string>

#include "modules/crt/api.h"
#include "modules/crt/clock.h"
#include "modules/crt/state.h"
#include "modules/crt/text.h"
#include "runtime/src/host/mod/guest_heap.h"
#include "runtime/src/host/mod/guest_strings.h"

namespace recomp::crt::body {
namespace {

constexpr uint32_t kTimeTextSize = 32;
constexpr uint32_t kErrorTextSize = 96;

uint32_t block(CpuContext& c, uint32_t& slot, uint32_t size) {
  if (slot == 0) {
    slot = guest_heap_alloc(c, size);
    std::memset(guest_span(c, slot, size), 0, size);
  }
  return slot;
}

std::string guest_text(CpuContext& c, uint32_t address) { return read_guest_bytes(c, address); }

}  // namespace

int32_t& error_number(CpuContext& c, Module m) { return module_crt(c, m).error_number; }

int32_t time(CpuContext& c, uint32_t out) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const int32_t seconds = static_cast<int32_t>(static_cast<uint32_t>(now.tv_sec));
  if (out != 0) w32(c, out, static_cast<uint32_t>(seconds));
  return seconds;
}

uint32_t localtime(CpuContext& c, Module m, uint32_t time_ptr) {
  if (time_ptr == 0) return 0;
  const std::optional<CalendarTime> tm = calendar_time(static_cast<int32_t>(r32(c, time_ptr)));
  if (!tm) return 0;
  const uint32_t out = block(c, module_crt(c, m).tm_block, 36);
  for (size_t i = 0; i < tm->size(); ++i) w32(c, out + 4 * static_cast<uint32_t>(i), static_cast<uint32_t>((*tm)[i]));
  return out;
}

uint32_t asctime(CpuContext& c, Module m, uint32_t tm_ptr) {
  CalendarTime tm{};
  for (size_t i = 0; i < tm.size(); ++i) tm[i] = static_cast<int32_t>(r32(c, tm_ptr + 4 * static_cast<uint32_t>(i)));
  const std::string text = asctime_text(tm);
  const uint32_t out = block(c, module_crt(c, m).time_text, kTimeTextSize);
  write_guest_string(c, out, text.substr(0, kTimeTextSize - 1));
  return out;
}

uint32_t ctime(CpuContext& c, Module m, uint32_t time_ptr) {
  const uint32_t tm = localtime(c, m, time_ptr);
  return tm == 0 ? 0 : asctime(c, m, tm);
}

uint32_t getenv(CpuContext& c, Module m, uint32_t name) {
  const std::string wanted = guest_text(c, name);
  for (const EnvironmentEntry& e : module_crt(c, m).environment)
    if (compare_folded(e.name, wanted) == 0) return e.value;
  return 0;
}

int32_t putenv(CpuContext& c, Module m, uint32_t text) {
  const std::string entry = guest_text(c, text);
  const size_t eq = entry.find('=');
  if (eq == std::string::npos || eq == 0) return -1;
  const std::string name = entry.substr(0, eq);
  const std::string value = entry.substr(eq + 1);
  auto& env = module_crt(c, m).environment;
  for (auto it = env.begin(); it != env.end(); ++it) {
    if (compare_folded(it->name, name) == 0) {
      guest_heap_free(c, it->value);
      env.erase(it);
      break;
    }
  }
  if (!value.empty()) {
    const uint32_t copy = guest_heap_alloc(c, static_cast<uint32_t>(value.size() + 1));
    write_guest_string(c, copy, value);
    env.push_back({name, copy});
  }
  return 0;
}

uint32_t strerror(CpuContext& c, Module m, int32_t number) {
  static constexpr const char* kMessages[] = {
      "No error",
      "Operation not permitted",
      "No such file or directory",
      "No such process",
      "Interrupted function call",
      "Input/output error",
      "No such device or address",
      "Arg list too long",
      "Exec format error",
      "Bad file descriptor",
      "No child processes",
      "Resource temporarily unavailable",
      "Not enough space",
      "Permission denied",
      "Bad address",
      "Unknown error",
      "Resource device",
      "File exists",
      "Improper link",
      "No such device",
      "Not a directory",
      "Is a directory",
      "Invalid argument",
      "Too many open files in system",
      "Too many open files",
      "Inappropriate I/O control operation",
      "Unknown error",
      "File too large",
      "No space left on device",
      "Invalid seek",
      "Read-only file system",
      "Too many links",
      "Broken pipe",
      "Domain error",
      "Result too large",
      "Unknown error",
      "Resource deadlock avoided",
      "Unknown error",
      "Filename too long",
      "No locks available",
      "Function not implemented",
      "Directory not empty",
      "Illegal byte sequence",
  };
  constexpr int32_t kCount = static_cast<int32_t>(sizeof kMessages / sizeof kMessages[0]);
  const char* text = number >= 0 && number < kCount ? kMessages[number] : "Unknown error";
  const uint32_t out = block(c, module_crt(c, m).error_text, kErrorTextSize);
  write_guest_string(c, out, text);
  return out;
}

uint32_t getcwd(CpuContext& c, uint32_t buffer, int32_t max) {
  const std::string& folder = crt_runtime(c).current_folder;
  const uint64_t need = folder.size() + 1;
  if (max < 0 || static_cast<uint64_t>(max) < need) return 0;
  std::memcpy(guest_span(c, buffer, static_cast<uint32_t>(need)), folder.c_str(), need);
  return buffer;
}

int32_t getdrive(CpuContext&) { return 3; }
int32_t chdrive(CpuContext&, int32_t drive) { return drive == 3 ? 0 : -1; }

}  // namespace recomp::crt::body
