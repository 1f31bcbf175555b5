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
#include "package/deletion_date.h"
#include "package/setup_data.h"
#include "system/file_layer.h"

namespace tess {

class InstallLog;
class ErrorReport;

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
