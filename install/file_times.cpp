/*
 * Converts stored dates to ticks and back through a day number, and orders and prints them. Both
 * directions count in 400-year eras of 146097 days and in years starting on 1 March, so the leap
 * day falls last and one formula gives the month starts. StoredFromFileTime runs the steps of
 * DaysSince1970 backwards and drops fractions of a second.
 */
#include "install/file_times.h"

namespace tess {
int64_t DaysSince1970(int64_t y, int64_t m, int64_t d) {
  // January and February belong to the year that began the March before.
  y -= m <= 2;
  // Rounds down for negative years too: -1 gives era -1, not 0, which keeps yoe within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Days since 1 March: 1 April gives (153 * 1 + 2) / 5 + 1 - 1 = 31.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the count for 1970-01-01 itself, so that date yields 0.
  return era * 146097 + doe - 719468;
}

FileTime FileTimeFromStored(const StoredDateTime& date) {
  // The upper year limit keeps the tick count within int64_t. A second of 60 is accepted and
  // carries into the next minute.
  if (!HasDateAndTime(date) || date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31 ||
      date.hour > 23 || date.minute < 0 || date.minute > 59 || date.second < 0 ||
      date.second > 60 || date.year < 1601 || date.year > 30000)
    return 0;
  const int64_t days = DaysSince1970(date.year, date.month, date.day) + kFileTimeEpochDays;
  const int64_t seconds = days * kSecondsPerDay + date.hour * 3600 + date.minute * 60 + date.second;
  return static_cast<FileTime>(seconds * kFileTimeTicksPerSecond);
}

StoredDateTime StoredFromFileTime(FileTime time) {
  const int64_t seconds = static_cast<int64_t>(time / kFileTimeTicksPerSecond);
  const int64_t z = seconds / kSecondsPerDay - kFileTimeEpochDays + 719468;
  const int64_t of_day = seconds % kSecondsPerDay;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing, so the era's last day, 146096, gives 145999 / 365 =
  // 399 and not 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0. Day 306 gives mp 10, which is January, and the year below then
  // goes up by one.
  const int64_t mp = (5 * doy + 2) / 153;
  StoredDateTime d;
  d.day = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
  d.month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
  d.year = static_cast<int32_t>(yoe + era * 400 + (d.month <= 2));
  d.hour = static_cast<int32_t>(of_day / 3600);
  d.minute = static_cast<int32_t>(of_day / 60 % 60);
  d.second = static_cast<int32_t>(of_day % 60);
  return d;
}

std::strong_ordering CompareDates(const StoredDateTime& a, const StoredDateTime& b) {
  if (HasDate(a) != HasDate(b))
    return HasDate(a) ? std::strong_ordering::greater : std::strong_ordering::less;
  // Two undated values are equal whatever their other fields hold.
  if (!HasDate(a)) return std::strong_ordering::equal;
  auto hour = [](const StoredDateTime& d) { return d.hour < 0 ? 0 : d.hour; };
  // Tests the hour, since a negative hour alone marks a missing time; the stored minute is then
  // ignored.
  auto minute = [](const StoredDateTime& d) { return d.hour < 0 ? 0 : d.minute; };
  auto second = [](const StoredDateTime& d) { return d.hour < 0 ? 0 : d.second; };
  if (auto c = a.year <=> b.year; c != 0) return c;
  if (auto c = a.month <=> b.month; c != 0) return c;
  if (auto c = a.day <=> b.day; c != 0) return c;
  if (auto c = hour(a) <=> hour(b); c != 0) return c;
  if (auto c = minute(a) <=> minute(b); c != 0) return c;
  return second(a) <=> second(b);
}

String DateLogText(const StoredDateTime& d) {
  // The month and hour are not padded: 2024/3/05 7:04:09.
  return String::Format("%d/%d/%02d %d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute,
                        d.second);
}

}  // namespace tess
