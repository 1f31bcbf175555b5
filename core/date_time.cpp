/*
 * Computes day numbers and weekdays from calendar dates, checks and orders the values, and renders
 * them through a small pattern language. SetDate derives the day number with DayNumber and the
 * weekday with WeekdayOf, so both match month, day and year as long as dates are set through it.
 * The format functions pick a pattern and run it through a PatternWriter, which does not check the
 * stored fields; DateValid and TimeValid are separate calls for the caller.
 */
#include "core/date_time.h"

#include <cstdlib>
#include <cstring>

#include "core/number_format.h"

namespace tess {
namespace {

const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};
const char* const kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

// The rule changes with the year: 1900 is no leap year, but 1500 is one. 1582 itself is none under
// either rule, so testing the year alone is enough.
bool IsLeapYear(int32_t year) {
  if (year < 0) year += 1;  // 1 BC is the astronomical year 0
  if (year > 1582) return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return year % 4 == 0;
}

// Floor division, so that days before the epoch of the formula count correctly.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Holds a reference to the value, so it must not outlive it. Write moves the result out, so one
// writer serves one pattern.
class PatternWriter {
 public:
  PatternWriter(const DateTime& v, int32_t utc_offset, bool date_only)
      : v_(v), utc_offset_(utc_offset), date_only_(date_only) {}

  String Write(const char* pattern) {
    const char* p = pattern;
    while (*p) {
      const char c = *p;
      // At the last character p[1] is the terminating zero, so the look-ahead stays inside the
      // string. A run of three is a pair and a single: yyy for 2024 gives 202424.
      const bool doubled = p[1] == c;
      int used = Code(c, doubled, p[1]);
      if (used == 0) {
        out_.Append(c);
        used = 1;
      }
      p += used;
    }
    return std::move(out_);
  }

 private:
  // Writes the code that starts with c and returns how many characters it used (0 for
  // a character that is no code).
  int Code(char c, bool doubled, char next) {
    switch (c) {
      case 'd':
        return Number(v_.day, doubled);
      case 'D':
        out_.Append(doubled ? OrdinalWords(v_.day) : OrdinalSuffix(v_.day));
        return doubled ? 2 : 1;
      case 'm':
        return Number(v_.month, doubled);
      case 'M':
        out_.Append(doubled ? MonthName(v_.month) : String(MonthName(v_.month)).Left(3));
        return doubled ? 2 : 1;
      case 'y':
        if (doubled) {
          Digits(v_.year, 4);
        } else {
          Digits(ShortYear(), 2);
        }
        return doubled ? 2 : 1;
      case 'Y':
        if (doubled) {
          out_.Append(CardinalWords(v_.year));
        } else {
          if (ShortYear() < 10) out_.Append("Oh ");
          out_.Append(CardinalWords(ShortYear()));
        }
        return doubled ? 2 : 1;
      case 'w':
        return Number(v_.weekday, doubled);
      case 'W':
        out_.Append(doubled ? WeekdayName(v_.weekday) : String(WeekdayName(v_.weekday)).Left(3));
        return doubled ? 2 : 1;
      default:
        break;
    }
    // Returning 0 here makes Write copy the time letters as they stand in a date-only pattern.
    if (date_only_) return 0;
    switch (c) {
      case 'H':
        return Number(v_.hour, doubled);
      case 'h':
        return Number(Hour12(), doubled);
      case 'i':
        return Number(v_.minute, doubled);
      case 's':
        return Number(v_.second, doubled);
      case 'a':
      case 'A':
        // A lone a is ordinary text; only with a following p, in either case, do both characters
        // form the code. The case of the first one picks the form.
        if (next != 'p' && next != 'P') return 0;
        if (c == 'a') {
          out_.Append(v_.hour < 12 ? "a" : "p");
        } else {
          out_.Append(v_.hour < 12 ? "a.m." : "p.m.");
        }
        return 2;
      case 'b': {
        // The sign is written separately, so the divisions work on the magnitude: -330 gives
        // -0530.
        int32_t magnitude = std::abs(utc_offset_);
        out_.Append(utc_offset_ < 0 ? '-' : '+');
        Digits(magnitude / 60 % 100, 2);
        Digits(magnitude % 60, 2);
        return 1;
      }
      default:
        return 0;
    }
  }

  int Number(int32_t value, bool doubled) {
    Digits(value, doubled ? 2 : 0);
    return doubled ? 2 : 1;
  }
  // Bounded calls with the program's own literals: width 0 (plain), 2 or 4 digits.
  void Digits(int32_t value, int width) {
    const int v = static_cast<int>(value);
    if (width == 4) {
      out_.AppendFormat("%04d", v);
    } else if (width == 2) {
      out_.AppendFormat("%02d", v);
    } else {
      out_.AppendFormat("%d", v);
    }
  }
  int32_t ShortYear() const {
    int32_t y = v_.year % 100;
    return y < 0 ? -y : y;
  }
  int32_t Hour12() const {
    // Hours 0 and 12 both leave 0 and show as 12; 13 shows as 1.
    int32_t h = v_.hour % 12;
    return h == 0 ? 12 : h;
  }

  const DateTime& v_;
  int32_t utc_offset_;
  bool date_only_;
  String out_;
};

const char* PatternOr(const char* pattern, const char* fallback) {
  return pattern && *pattern ? pattern : fallback;
}

}  // namespace

int32_t DayNumber(int32_t month, int32_t day, int32_t year) {
  int64_t m = month, y = year;
  // January and February count as months 13 and 14 of the year before, which puts the leap day at
  // the end of the counted year.
  if (month <= 2) {
    m += 12;
    y -= 1;
  }
  // Tests the year as passed in, since y may already be shifted. 1 BC becomes 0, which closes the
  // gap left by the absent year 0.
  if (year < 0) y += 1;
  // 365.25 and 30.6001 times a whole number, without floating point. The floor makes
  // years before the formula's epoch count right (a plain truncation would make the
  // last day of one such year and the first of the next share a number).
  int64_t n = FloorDiv(1461 * y, 4) + (306001 * (m + 1)) / 10000 + day + 1720994;
  // The compared number is yyyymmdd of the shifted date, so January 1583 is 158213dd and still
  // passes. For 15 October 1582 the correction is 2 - 15 + 3 = -10, which gives 2299160, one more
  // than 4 October.
  if ((m + 100 * y) * 100 + day >= 15821015) n += 2 - FloorDiv(y, 100) + FloorDiv(y, 400);
  return static_cast<int32_t>(n);
}

int32_t WeekdayOf(int32_t day_number) {
  // Day number 2451545 (2 January 2000) was a Sunday.
  int64_t r = (static_cast<int64_t>(day_number) + 2) % 7;
  // A negative day number can leave a negative remainder: -3 gives -1, then 6, and so 7, Saturday.
  if (r < 0) r += 7;
  return static_cast<int32_t>(r) + 1;
}

int32_t DaysInMonth(int32_t month, int32_t year) {
  static constexpr int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

const char* MonthName(int32_t month) { return month >= 1 && month <= 12 ? kMonths[month - 1] : ""; }
const char* WeekdayName(int32_t weekday) {
  return weekday >= 1 && weekday <= 7 ? kWeekdays[weekday - 1] : "";
}

DateTime DateTime::Make(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                        int32_t second) {
  DateTime v;
  v.SetDate(month, day, year);
  v.SetTime(hour, minute, second);
  return v;
}

void DateTime::SetDate(int32_t m, int32_t d, int32_t y) {
  month = m;
  day = d;
  year = y;
  day_number = DayNumber(m, d, y);
  weekday = WeekdayOf(day_number);
}

void DateTime::SetTime(int32_t h, int32_t m, int32_t s) {
  hour = h;
  minute = m;
  second = s;
}

bool DateTime::DateValid() const {
  return year != kNoYear && month >= 1 && month <= 12 && weekday >= 1 && weekday <= 7 && day >= 1 &&
         day <= DaysInMonth(month, year);
}

bool DateTime::TimeValid() const {
  return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

// day_number and weekday take no part, so == ignores them too. A value without a year sorts first,
// as kNoYear is the smallest int32_t.
std::strong_ordering operator<=>(const DateTime& a, const DateTime& b) {
  if (auto c = a.year <=> b.year; c != 0) return c;
  if (auto c = a.month <=> b.month; c != 0) return c;
  if (auto c = a.day <=> b.day; c != 0) return c;
  if (auto c = a.hour <=> b.hour; c != 0) return c;
  if (auto c = a.minute <=> b.minute; c != 0) return c;
  return a.second <=> b.second;
}

String FormatDateTimeWithOffset(const DateTime& value, const char* pattern, int32_t utc_offset) {
  return PatternWriter(value, utc_offset, false).Write(PatternOr(pattern, kDefaultDateTimePattern));
}

String FormatDateTime(const DateTime& value, const char* pattern) {
  // Comes before strchr, which needs a non-null string.
  pattern = PatternOr(pattern, kDefaultDateTimePattern);
  // The offset is asked for only when the pattern shows it.
  int32_t offset = std::strchr(pattern, 'b') ? LocalUtcOffsetMinutes() : 0;
  return FormatDateTimeWithOffset(value, pattern, offset);
}

String FormatDate(const DateTime& value, const char* pattern) {
  return PatternWriter(value, 0, true).Write(PatternOr(pattern, kDefaultDatePattern));
}

}  // namespace tess
