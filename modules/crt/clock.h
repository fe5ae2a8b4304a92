#pragma once
// Calendar conversion of the guest runtime's 32-bit time values (UTC) and asctime's text.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace recomp::crt {

// tm fields in the guest's order: sec, min, hour, mday, mon, year - 1900, wday, yday, isdst.
using CalendarTime = std::array<int32_t, 9>;

// localtime of a UTC time zone; a negative time gives nullopt.
std::optional<CalendarTime> calendar_time(int32_t seconds);

// "Wed Jan 02 02:03:55 1980\n"; a weekday or month out of range prints "???".
std::string asctime_text(const CalendarTime& tm);

}  // namespace recomp::crt
