#include "runtime/src/sys/process_exit.h"
#include "runtime/src/host/kernel32/time_process.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/src/cpu/guest.h"
#include "runtime/src/host/kernel32/guest_text.h"
#include "runtime/src/host/kernel32/support.h"
#include "runtime/src/host/mod/guest_heap.h"
#include "runtime/src/host/mod/guest_strings.h"
#include "runtime/src/host/mod/host_clock.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/sys/utf8.h"

namespace recomp {

CalendarDate calendar_from_ticks(uint64_t ticks) {
  const uint64_t days = ticks / 864'000'000'000ull;
  // Days to civil date (proleptic Gregorian), counting eras of 400 years from 0000-03-01.
  const uint64_t z = days + 719'468;
  const uint64_t era = z / 146'097;
  const uint64_t doe = z - era * 146'097;
  const uint64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const uint64_t mp = (5 * doy + 2) / 153;
  const uint64_t day = doy - (153 * mp + 2) / 5 + 1;
  const uint64_t month = mp < 10 ? mp + 3 : mp - 9;
  const uint64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return CalendarDate{static_cast<uint16_t>(year),
                      static_cast<uint16_t>(month),
                      static_cast<uint16_t>((days + 4) % 7),
                      static_cast<uint16_t>(day),
                      static_cast<uint16_t>(ticks / 36'000'000'000ull % 24),
                      static_cast<uint16_t>(ticks / 600'000'000ull % 60),
                      static_cast<uint16_t>(ticks / 10'000'000ull % 60),
                      static_cast<uint16_t>(ticks / 10'000ull % 1000)};
}

void build_command_line(CpuContext& c) {
  RuntimeState& runtime = *c.runtime;
  if (runtime.command_line_address != 0) return;
  const char* chosen = std::getenv("RECOMP_COMMAND");
  const std::string text = chosen && is_valid_utf8(chosen) ? std::string(chosen) : runtime.command_line;
  const auto n = static_cast<uint32_t>(text.size());
  const uint32_t narrow = guest_heap_alloc(c, n + 1);
  kernel32::put_guest_text(c, narrow, kernel32::to_guest_bytes(text));
  const uint32_t wide = guest_heap_alloc(c, 2 * n + 2);
  write_guest_wide_string(c, wide, text);
  const uint32_t environment = guest_heap_alloc(c, 4);
  w32(c, environment, 0);  // empty, as 8-bit and as UTF-16 text
  runtime.command_line_address = narrow;
  runtime.command_line_wide_address = wide;
  runtime.environment_address = environment;
  runtime.environment_wide_address = environment;
}

}  // namespace recomp

namespace recomp::kernel32 {
namespace {

void put_date(CpuContext& c, uint32_t address, uint64_t ticks) {
  const CalendarDate d = calendar_from_ticks(ticks);
  const uint16_t fields[8] = {d.year, d.month, d.day_of_week, d.day, d.hour, d.minute, d.second, d.milliseconds};
  std::memcpy(guest_span(c, address, sizeof fields), fields, sizeof fields);
}

void zero(CpuContext& c, uint32_t address, uint32_t bytes) { std::memset(guest_span(c, address, bytes), 0, bytes); }


}  // namespace

uint32_t GetTickCount(CpuContext& c) {
  RuntimeState& runtime = *c.runtime;
  return count_clock_reading(runtime, milliseconds_since_start(runtime));
}

uint32_t GetSystemTime(CpuContext& c, uint32_t time) {
  const auto since_1970 = c.runtime->clock->wall_now().time_since_epoch();
  const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_1970).count();
  put_date(c, time, ns > 0 ? static_cast<uint64_t>(ns) / 100 : 0);
  return 0;
}

uint32_t FileTimeToSystemTime(CpuContext& c, uint32_t file_time, uint32_t system_time) {
  const uint64_t t = r64(c, file_time);
  put_date(c, system_time, t > kFileTimeOf1970 ? t - kFileTimeOf1970 : 0);
  return 1;
}

uint32_t FileTimeToLocalFileTime(CpuContext& c, uint32_t file_time, uint32_t local_file_time) {
  w64(c, local_file_time, r64(c, file_time));
  return 1;
}

uint32_t GetTimeZoneInformation(CpuContext& c, uint32_t information) {
  zero(c, information, 172);
  return 0;
}

uint32_t GetVersionExA(CpuContext& c, uint32_t information) {
  guest_span(c, information, 21);
  w32(c, information + 4, 4);
  w32(c, information + 8, 10);
  w32(c, information + 12, 1998);
  w32(c, information + 16, 1);
  w8(c, information + 20, 0);
  return 1;
}

uint32_t GetCommandLineA(CpuContext& c) {
  build_command_line(c);
  return c.runtime->command_line_address;
}

uint32_t GetCommandLineW(CpuContext& c) {
  build_command_line(c);
  return c.runtime->command_line_wide_address;
}

uint32_t GetEnvironmentStrings(CpuContext& c) {
  build_command_line(c);
  return c.runtime->environment_address;
}

uint32_t GetEnvironmentStringsW(CpuContext& c) {
  build_command_line(c);
  return c.runtime->environment_wide_address;
}

uint32_t GetStartupInfoA(CpuContext& c, uint32_t information) {
  guest_span(c, information, 68);
  w32(c, information, 68);
  zero(c, information + 4, 64);
  return 0;
}

uint32_t GetSystemInfo(CpuContext& c, uint32_t information) {
  guest_span(c, information, 36);
  w32(c, information + 0, 0);  // architecture and reserved word
  w32(c, information + 4, 4096);
  w32(c, information + 8, 0x10000);
  w32(c, information + 12, 0x7FFF0000);
  w32(c, information + 16, 1);
  w32(c, information + 20, 1);
  w32(c, information + 24, 586);
  w32(c, information + 28, 0x10000);
  w16(c, information + 32, 0);
  w16(c, information + 34, 0);
  return 0;
}

uint32_t GlobalMemoryStatus(CpuContext& c, uint32_t status) {
  guest_span(c, status, 32);
  w32(c, status + 0, 32);
  w32(c, status + 4, 50);
  for (uint32_t at = 8; at < 32; at += 4) w32(c, status + at, 0x4000000);
  return 0;
}

uint32_t OutputDebugStringA(CpuContext& c, uint32_t text) {
  if (!c.import_log) return 0;
  std::string line = read_guest_string(c, text);
  // White space of Latin-1 text: tab to carriage return, space, NEL and no-break space.
  for (;;) {
    if (!line.empty() && (line.back() == ' ' || (line.back() >= '\t' && line.back() <= '\r'))) {
      line.pop_back();
    } else if (line.ends_with("\xC2\x85") || line.ends_with("\xC2\xA0")) {
      line.resize(line.size() - 2);
    } else {
      break;
    }
  }
  std::printf("  debug: %s\n", terminal_text(line).c_str());
  return 0;
}

uint32_t ExitProcess(CpuContext&, uint32_t code) {
  std::printf("the game exited with code %u\n", code);
  recomp::end_process(static_cast<int>(code));
}

uint32_t TerminateProcess(CpuContext&, uint32_t, uint32_t code) {
  std::printf("the game ended itself with code %u\n", code);
  recomp::end_process(static_cast<int>(code));
}

}  // namespace recomp::kernel32
