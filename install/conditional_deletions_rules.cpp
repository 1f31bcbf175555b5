// The pure half of conditional deletions: date and size values, conditions, the line
// syntax and name matching.
#include "core/wildcard.h"
#include "install/conditional_deletions.h"
#include "install/file_times.h"
#include "system/path.h"

namespace tess {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int64_t DeletionSizeValue(const String& value) {
  for (int32_t i = 0; i < value.length(); ++i) {
    if (!IsDigit(value[i])) continue;
    // Only a minus directly before the digit counts: "-5" gives -5, but "- 5" gives 5. Units are
    // not applied, so "2 MB" is a limit of 2 bytes.
    const bool negative = i > 0 && value[i - 1] == '-';
    return value.Mid(negative ? i - 1 : i).ToInt64();
  }
  return 0;
}

ConditionResult EvaluateDeletionCondition(uint8_t condition, const String& value, int64_t size,
                                          FileTime last_write_utc) {
  switch (condition) {
    case kDeleteIfDateEqual:
    case kDeleteIfDateEarlier:
    case kDeleteIfDateLater: {
      DeletionDate date;
      if (!ParseDeletionDate(value, &date)) return ConditionResult::kInvalidDate;
      // Whole seconds are compared; the fraction in the file time is dropped, or equality with a
      // typed time would hardly ever hold.
      const uint64_t file_seconds = last_write_utc / kFileTimeTicksPerSecond;
      // File times count from 1601, so the day number is shifted to start at 1970 like the
      // value's: 2 January 1970 gives 1. The cast comes before the subtraction because earlier
      // files give negative days.
      const int64_t file_day =
          static_cast<int64_t>(file_seconds / kSecondsPerDay) - kFileTimeEpochDays;
      const int64_t file_second_of_day = static_cast<int64_t>(file_seconds % kSecondsPerDay);
      const int64_t value_day = DaysSince1970(date.year, date.month, date.day);
      int compare = file_day < value_day ? -1 : (file_day > value_day ? 1 : 0);
      // The time matters only on the same day. Without one the whole day counts as equal: for
      // "3/4/2024", a file written that day at 15:00 is neither earlier nor later.
      if (compare == 0 && date.has_time) {
        // 9:05:10, for example, is 32400 + 300 + 10 = 32710 seconds into the day.
        const int64_t value_second = date.hour * 3600 + date.minute * 60 + date.second;
        compare = file_second_of_day < value_second ? -1 : (file_second_of_day > value_second);
      }
      const bool holds = condition == kDeleteIfDateEqual     ? compare == 0
                         : condition == kDeleteIfDateEarlier ? compare < 0
                                                             : compare > 0;
      return holds ? ConditionResult::kDelete : ConditionResult::kKeep;
    }
    case kDeleteIfSizeEqual:
    case kDeleteIfSizeAtLeast:
    case kDeleteIfSizeAtMost: {
      // A value without a number gives 0: "at most" then matches only empty files, and "at least"
      // matches files of every size.
      const int64_t limit = DeletionSizeValue(value);
      const bool holds = condition == kDeleteIfSizeEqual     ? size == limit
                         : condition == kDeleteIfSizeAtLeast ? size >= limit
                                                             : size <= limit;
      return holds ? ConditionResult::kDelete : ConditionResult::kKeep;
    }
    default:
      return ConditionResult::kDelete;
  }
}

DeletionLine ParseDeletionLine(const String& line, const String& install_dir) {
  DeletionLine parsed;
  String rest = line;
  rest.Trim();
  // The blank is part of the switch, so "*.tmp/s" is not recursive. It must come off before the
  // names are split, or it would stay attached to the last one.
  if (rest.EndsWith(" /s")) {
    parsed.recursive = true;
    rest.Truncate(rest.length() - 3);
    rest.Trim();
  }
  // This takes the folder off the front and leaves the list of names in rest, so one folder
  // applies to all names on the line.
  String folder = SplitDirectoryPart(rest);
  if (folder.empty()) {
    folder = install_dir;
  } else {
    ResolvePath(folder, install_dir);  // leaves an absolute folder as it is
  }
  parsed.folder = folder;
  for (String name : rest.Split(';')) {
    name.Trim();
    // Doubled or trailing semicolons add nothing: "*.tmp; ;*.bak" gives two names.
    if (!name.empty()) parsed.names.Add(name);
  }
  return parsed;
}

bool DeletionNameMatches(const String& name, const String& pattern) {
  if (WildcardMatch(name.view(), pattern.view(), true)) return true;
  // As in a directory search, "x.*" also finds "x" and "*.*" finds every name.
  if (pattern.EndsWith(".*") && name.FindByte('.') < 0) {
    // Dropping the last two characters turns "readme.*" into "readme" and "*.*" into "*". The test
    // for a dot limits this to names without an extension; the others were settled by the first
    // match.
    return WildcardMatch(name.view(), pattern.view().substr(0, pattern.length() - 2), true);
  }
  return false;
}

}  // namespace tess
