#include "package/deletion_date.h"

#include <chrono>

namespace tess {
namespace {

constexpr int32_t kMinYear = 1;
constexpr int32_t kMaxYear = 9999;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A run of digits at pos (at most 9, so it cannot overflow); false when there is none.
bool ReadNumber(const String& text, int32_t& pos, int32_t* value, int32_t* digits) {
  int32_t count = 0;
  int32_t result = 0;
  while (pos < text.length() && IsDigit(text[pos])) {
    if (count == 9) return false;
    result = result * 10 + (text[pos] - '0');
    ++pos;
    ++count;
  }
  *value = result;
  if (digits) *digits = count;
  return count > 0;
}

bool IsDateSeparator(char c) { return c == '/' || c == '-' || c == '.'; }

bool ValidCalendarDate(int32_t year, int32_t month, int32_t day) {
  if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1) return false;
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  return date.ok();
}

// "h:mm[:ss]" with an optional am/pm marker, from pos to the end of the text.
bool ParseTime(const String& text, int32_t pos, DeletionDate* date) {
  int32_t hour = 0, minute = 0, second = 0;
  if (!ReadNumber(text, pos, &hour, nullptr)) return false;
  if (pos >= text.length() || text[pos] != ':') return false;
  ++pos;
  if (!ReadNumber(text, pos, &minute, nullptr)) return false;
  if (pos < text.length() && text[pos] == ':') {
    ++pos;
    if (!ReadNumber(text, pos, &second, nullptr)) return false;
  }
  while (pos < text.length() && IsBlank(text[pos])) ++pos;
  const String marker = text.Mid(pos).Lowered();
  if (!marker.empty()) {
    const bool am = marker == "am" || marker == "a" || marker == "a.m.";
    const bool pm = marker == "pm" || marker == "p" || marker == "p.m.";
    if (!am && !pm) return false;
    if (hour < 1 || hour > 12) return false;
    if (am && hour == 12) hour = 0;
    if (pm && hour != 12) hour += 12;
  }
  if (hour > 23 || minute > 59 || second > 59) return false;
  date->has_time = true;
  date->hour = hour;
  date->minute = minute;
  date->second = second;
  return true;
}

}  // namespace

bool ParseDeletionDate(const String& value, DeletionDate* date) {
  String text = value;
  text.Trim();
  int32_t pos = 0;
  int32_t numbers[3] = {};
  int32_t first_digits = 0;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (pos >= text.length() || !IsDateSeparator(text[pos])) return false;
      ++pos;
    }
    if (!ReadNumber(text, pos, &numbers[i], i == 0 ? &first_digits : nullptr)) return false;
  }
  DeletionDate result;
  if (first_digits == 4) {
    result.year = numbers[0];
    result.month = numbers[1];
    result.day = numbers[2];
  } else {
    result.month = numbers[0];
    result.day = numbers[1];
    result.year = numbers[2];
    if (result.year < 100) result.year += result.year < 70 ? 2000 : 1900;
  }
  if (!ValidCalendarDate(result.year, result.month, result.day)) return false;
  if (pos < text.length()) {
    // Anything after the date must be a separator and a time; otherwise the date alone
    // is compared.
    if (IsBlank(text[pos]) || text[pos] == 'T') {
      ++pos;
      while (pos < text.length() && IsBlank(text[pos])) ++pos;
      if (!ParseTime(text, pos, &result)) result.has_time = false;
    }
  }
  *date = result;
  return true;
}

}  // namespace tess
