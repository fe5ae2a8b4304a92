#pragma once
// Time, the machine the guest believes it runs on, its command line and environment, and the
// end of the process.
#include <cstdint>

namespace recomp {

struct CpuContext;

// A SYSTEMTIME's fields.
struct CalendarDate {
  uint16_t year, month, day_of_week, day, hour, minute, second, milliseconds;
};

// 100-ns ticks since 1970-01-01 00:00:00 UTC on the proleptic Gregorian calendar.
CalendarDate calendar_from_ticks(uint64_t ticks);

// 100-ns ticks between 1601-01-01 (FILETIME) and 1970-01-01.
inline constexpr uint64_t kFileTimeOf1970 = 116'444'736'000'000'000ull;

// Puts the guest's command line (RECOMP_COMMAND when it is valid UTF-8, else the start-up
// one) and the empty environment blocks into guest memory, once per run.
void build_command_line(CpuContext& c);

}  // namespace recomp

namespace recomp::kernel32 {

uint32_t GetTickCount(CpuContext& c);
uint32_t GetSystemTime(CpuContext& c, uint32_t time);  // and GetLocalTime: local time is UTC
uint32_t FileTimeToSystemTime(CpuContext& c, uint32_t file_time, uint32_t system_time);
uint32_t FileTimeToLocalFileTime(CpuContext& c, uint32_t file_time, uint32_t local_file_time);
uint32_t GetTimeZoneInformation(CpuContext& c, uint32_t information);
uint32_t GetVersionExA(CpuContext& c, uint32_t information);
uint32_t GetCommandLineA(CpuContext& c);
uint32_t GetCommandLineW(CpuContext& c);
uint32_t GetEnvironmentStrings(CpuContext& c);
uint32_t GetEnvironmentStringsW(CpuContext& c);
uint32_t GetStartupInfoA(CpuContext& c, uint32_t information);
uint32_t GetSystemInfo(CpuContext& c, uint32_t information);
uint32_t GlobalMemoryStatus(CpuContext& c, uint32_t status);
uint32_t OutputDebugStringA(CpuContext& c, uint32_t text);
uint32_t ExitProcess(CpuContext& c, uint32_t code);
uint32_t TerminateProcess(CpuContext& c, uint32_t process, uint32_t code);

}  // namespace recomp::kernel32
