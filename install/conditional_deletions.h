// Conditional file deletions: files a package wants gone, at installation (just before
// the product's files are written) or at uninstallation.
//
// A FileDeletion record holds a pattern of one or more lines, a condition on the
// file's date or size, its value and flags. Each pattern line is a folder part and
// a ";"-separated list of names with the wildcards "*" and "?"; a line ending in " /s"
// also searches the sub-folders. A relative folder part is resolved against the
// installation directory; a line without one uses the installation directory itself.
//
// The decisions (the line syntax, name matching, the conditions and their date and size
// values) are pure functions; RunFileDeletions carries them out through the file layer.
#pragma once

#include <cstdint>
#include <functional>

#include "core/containers.h"
#include "core/string.h"
#include "package/setup_data.h"
#include "system/file_layer.h"

namespace tess {

class InstallLog;
class ErrorReport;

// The corrupt-installer code of a date value that is not a valid date.
inline constexpr int kCorruptDeletionDate = 65;

// FileDeletion flag bits.
inline constexpr uint8_t kDeletionRebootFallback = 0x02;  // defer to the next start
inline constexpr uint8_t kDeletionAtInstall = 0x04;
inline constexpr uint8_t kDeletionAtUninstall = 0x08;

// Conditions of a FileDeletion record; any other value deletes unconditionally.
enum DeletionCondition : uint8_t {
  kDeleteIfDateEqual = 1,
  kDeleteIfDateEarlier = 2,
  kDeleteIfDateLater = 3,
  kDeleteIfSizeEqual = 4,
  kDeleteIfSizeAtLeast = 5,
  kDeleteIfSizeAtMost = 6,
};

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

// The size value: the first integer number in the text (with a sign directly before
// it), 0 when there is none. Read as a 64-bit number: a limit above 2 GiB stays what it
// says rather than wrapping into an unrelated (possibly negative) size.
int64_t DeletionSizeValue(const String& value);

enum class ConditionResult { kDelete, kKeep, kInvalidDate };

// Whether a file of that size and last-write time (UTC) is to be deleted.
ConditionResult EvaluateDeletionCondition(uint8_t condition, const String& value, int64_t size,
                                          FileTime last_write_utc);

// One pattern line taken apart.
struct DeletionLine {
  String folder;        // absolute where the installation directory is
  Array<String> names;  // non-empty names, possibly with wildcards or a sub-path
  bool recursive = false;
};

// Splits a line that has already had its variables expanded.
DeletionLine ParseDeletionLine(const String& line, const String& install_dir);

// Name matching of a directory search: "*" and "?" wildcards, ASCII letters compared
// without case, and a trailing ".*" that also matches a name without an extension
// ("*.*" matches every name).
bool DeletionNameMatches(const String& name, const String& pattern);

// Expands environment variables in a pattern line.
using ExpandEnvironmentFn = std::function<String(const String& text)>;

// The existing files a pattern names, each once (compared with ASCII letters
// lower-cased), in the order found; folders in a listing are never matched, and
// reparse points (junctions, links) are not followed into.
Array<String> FindDeletionTargets(FileSystem& fs, const String& pattern, const String& install_dir,
                                  const ExpandEnvironmentFn& expand_environment);

struct DeletionServices {
  FileSystem* fs = nullptr;
  String install_dir;
  // Path-variable expansion of a record's pattern; null leaves it as it is.
  std::function<String(const String& text)> expand_path_variables;
  ExpandEnvironmentFn expand_environment;  // null: no environment expansion
  InstallLog* log = nullptr;               // installation only
  // Asked before each file is deleted; false keeps it. Null: every match may go.
  std::function<bool(const String& path)> may_delete;
  ErrorReport* report = nullptr;  // installation only
};

struct DeletionOutcome {
  bool attempted = false;        // at least one file matched its record's condition
  bool reboot_required = false;  // a deletion was registered for the next system start
};

// Processes the records in order for an installation (flag bit 2) or an uninstallation
// (flag bit 3). Each record's pattern is replaced by its expansion. At
// uninstallation the records that are done (deleted, or registered for the next start)
// are removed from the list. A date value that is not a valid date stops the run as a
// corrupt package, but only when a matching file exists and the record applies.
DeletionOutcome RunFileDeletions(Array<FileDeletion>& records, bool installation,
                                 const DeletionServices& services);

}  // namespace tess
