// Date and time values with the engine's own pattern language (English names,
// independent of the user's locale).
#pragma once

#include <compare>
#include <cstdint>

#include "core/string.h"

namespace tess {

struct DateTime {
  // The year of a value that has no year.
  static constexpr int32_t kNoYear = INT32_MIN;

  int32_t day_number = 0;  // see DayNumber
  int32_t month = 0;       // 1 .. 12
  int32_t day = 0;         // 1 .. length of the month
  int32_t year = kNoYear;  // full year; negative years are BC (no year 0)
  int32_t weekday = 0;     // 1 = Sunday .. 7 = Saturday
  int32_t hour = 0;        // 0 .. 23
  int32_t minute = 0;      // 0 .. 59
  int32_t second = 0;      // 0 .. 59

  static DateTime Make(int32_t year, int32_t month, int32_t day, int32_t hour = 0,
                       int32_t minute = 0, int32_t second = 0);
  // Sets the date and computes its day number and weekday.
  void SetDate(int32_t month, int32_t day, int32_t year);
  void SetTime(int32_t hour, int32_t minute, int32_t second);
  bool DateValid() const;
  bool TimeValid() const;

  // Chronological order: year, month, day, hour, minute, second.
  friend std::strong_ordering operator<=>(const DateTime& a, const DateTime& b);
  friend bool operator==(const DateTime& a, const DateTime& b) { return (a <=> b) == 0; }
};

// The day number of a date of the Julian calendar (before 15 October 1582) or the
// Gregorian one (from that day on): the Julian date at 0h truncated, so consecutive
// days have consecutive numbers (4 October 1582 is followed by 15 October 1582).
int32_t DayNumber(int32_t month, int32_t day, int32_t year);
// 1 = Sunday .. 7 = Saturday.
int32_t WeekdayOf(int32_t day_number);
// Days of the month in that year (Julian leap years before 1583), 0 for a bad month.
int32_t DaysInMonth(int32_t month, int32_t year);

// English names, index 1 .. 12 and 1 .. 7; "" out of range.
const char* MonthName(int32_t month);
const char* WeekdayName(int32_t weekday);

constexpr const char* kDefaultDateTimePattern = "m/d/y h:ii:ssap";
constexpr const char* kDefaultDatePattern = "m/d/y";

// Formats with the pattern codes (d dd D DD m mm M MM y yy Y YY w ww W WW H HH h hh i ii
// s ss ap AP b); other characters are copied. Null or "" means the default pattern.
String FormatDateTime(const DateTime& value, const char* pattern = nullptr);
// The date-only form: only the date codes are read, the rest is copied.
String FormatDate(const DateTime& value, const char* pattern = nullptr);
// FormatDateTime with a given offset of local time from UTC, in minutes, for code 'b'.
String FormatDateTimeWithOffset(const DateTime& value, const char* pattern, int32_t utc_offset);

// The current moment as local time and as UTC, and local time's offset from UTC in
// minutes (east positive).
DateTime LocalNow();
DateTime UtcNow();
int32_t LocalUtcOffsetMinutes();

}  // namespace tess
