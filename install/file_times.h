// Conversions between the record dates of the archive (UTC civil dates and times) and
// the file layer's FILETIME values, and their ordering.
#pragma once

#include <compare>
#include <cstdint>

#include "package/setup_data.h"
#include "system/file_layer.h"

namespace tess {

inline bool HasDate(const StoredDateTime& d) { return d.month != 0; }
inline bool HasTime(const StoredDateTime& d) { return d.hour >= 0; }
inline bool HasDateAndTime(const StoredDateTime& d) { return HasDate(d) && HasTime(d); }

// FILETIME values count 100-nanosecond ticks from 1601-01-01 UTC.
inline constexpr int64_t kFileTimeTicksPerSecond = 10000000;
inline constexpr int64_t kSecondsPerDay = 86400;
// Days from 1601-01-01 to 1970-01-01.
inline constexpr int64_t kFileTimeEpochDays = 134774;

// Days since 1970-01-01 of a proleptic Gregorian date (negative before it).
int64_t DaysSince1970(int64_t year, int64_t month, int64_t day);

// The FILETIME of a UTC date and time; 0 when the value lacks its date or its time, or
// lies before 1601.
FileTime FileTimeFromStored(const StoredDateTime& date);
// The UTC civil date and time of a FILETIME.
StoredDateTime StoredFromFileTime(FileTime time);

// Chronological order. A value without a date comes before every dated one; a missing
// time counts as midnight.
std::strong_ordering CompareDates(const StoredDateTime& a, const StoredDateTime& b);

// "year/month/day hour:minute:second" as the install log shows it ("%d/%d/%02d
// %d:%02d:%02d").
String DateLogText(const StoredDateTime& date);

}  // namespace tess
