/*
 * Reads the system clock through the POSIX time calls and converts it to DateTime.
 */
#include <ctime>

#include "core/date_time.h"

namespace tess {
namespace {

// tm counts years from 1900 and months from 0.
DateTime FromTm(const std::tm& t) {
  return DateTime::Make(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                        t.tm_sec > 59 ? 59 : t.tm_sec);  // a leap second shows as :59
}

}  // namespace

DateTime LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return FromTm(t);
}

DateTime UtcNow() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  gmtime_r(&now, &t);
  return FromTm(t);
}

int32_t LocalUtcOffsetMinutes() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  // tm_gmtoff is in seconds east of UTC, daylight saving included: 7200 gives 120.
  return static_cast<int32_t>(t.tm_gmtoff / 60);
}

}  // namespace tess
