// The date value of a FileDeletion record, read as the engine reads it when the record
// applies. A value that is no date is a corrupt package (kCorruptDeletionDate); the
// builder's verify reads every record's value with the same parser.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace tess {

// The corrupt-installer code of a date value that is not a valid date.
inline constexpr int kCorruptDeletionDate = 65;

// A date value: a valid calendar date and, when has_time, a valid time of day.
struct DeletionDate {
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
  bool has_time = false;
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
};

// Reads a date value. Accepted: "m/d/y" (the engine's own date form; "-" or "." may
// separate as well) or "yyyy-mm-dd" when the first number has four digits; a year below
// 100 is 2000 + year up to 69 and 1900 + year from 70 on. An optional time follows after
// blanks or "T": "h:mm" or "h:mm:ss", optionally with "am"/"pm" ("a", "p", "a.m.",
// "p.m."). False when the date part is missing or names no existing day; a time that
// is not valid leaves has_time false, so the date alone is compared.
bool ParseDeletionDate(const String& value, DeletionDate* date);

// Whether a record's condition compares dates (1 equal, 2 earlier, 3 later), so that
// its value must be a date.
inline bool DeletionConditionTakesDate(uint8_t condition) {
  return condition >= 1 && condition <= 3;
}

}  // namespace tess
