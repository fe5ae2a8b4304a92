#include "modules/crt/clock.h"

#include <cstdio>

namespace recomp::crt {

std::optional<CalendarTime> calendar_time(int32_t seconds) {
  if (seconds < 0) return std::nullopt;
  const int64_t days = seconds / 86400;
  const int64_t rest = seconds % 86400;
  // Civil date from days since 1970-01-01.
  const int64_t z = days + 719468;
  const int64_t era = z / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy_march = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy_march + 2) / 153;
  const int64_t mday = doy_march - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;  // 1..12
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  static constexpr int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const int64_t yday = kBefore[month - 1] + mday - 1 + (leap && month > 2 ? 1 : 0);
  CalendarTime tm{};
  tm[0] = static_cast<int32_t>(rest % 60);
  tm[1] = static_cast<int32_t>(rest / 60 % 60);
  tm[2] = static_cast<int32_t>(rest / 3600);
  tm[3] = static_cast<int32_t>(mday);
  tm[4] = static_cast<int32_t>(month - 1);
  tm[5] = static_cast<int32_t>(year - 1900);
  tm[6] = static_cast<int32_t>((days + 4) % 7);  // 1970-01-01 was a Thursday
  tm[7] = static_cast<int32_t>(yday);
  tm[8] = 0;
  return tm;
}

std::string asctime_text(const CalendarTime& tm) {
  static constexpr const char* kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const char* day = tm[6] >= 0 && tm[6] < 7 ? kDays[tm[6]] : "???";
  const char* month = tm[4] >= 0 && tm[4] < 12 ? kMonths[tm[4]] : "???";
  char text[80];
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d\n", day, month, tm[3], tm[2], tm[1], tm[0],
                static_cast<int>(int64_t{tm[5]} + 1900));
  return text;
}

}  // namespace recomp::crt
