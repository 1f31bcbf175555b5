// The decisions of file installation, as pure functions over plain facts: whether a
// record may replace what is at its destination (its overwrite mode, then the date or
// version test of its kind), the entries it makes in the shared-file list, and the
// policy for retrying a write and falling back to a replacement at the next start.
#pragma once

#include <cstdint>
#include <optional>

#include "core/string.h"
#include "package/file_record.h"
#include "package/setup_data.h"

namespace tess {

// What is known about the destination before the write.
struct ExistingFile {
  bool exists = false;
  // The last-write time in UTC, when it could be read.
  std::optional<StoredDateTime> last_write;
  // The version text of its version resource (see NormalizedVersionText); "" for none.
  String version;
};

struct OverwriteDecision {
  bool install = false;
  // Appended to the install log as it stands (empty: no line).
  String log;
  // The destination goes into the uninstall list as a file although it is skipped.
  bool list_for_uninstall = false;
  // Whether the destination counts as existing for the writer (replacement at the next
  // start is offered for such files only, unless the package asks for it always).
  bool existed = false;
};

// The kinds whose files go to the installation directory.
bool IsInstallFolderKind(FileKind kind);

// The overwrite mode's precondition, then the existing-file test of the kind.
OverwriteDecision DecideOverwrite(const FileRecord& record, const String& destination,
                                  const ExistingFile& existing);

// The "FileVersion" text as compared: every "," made a "." and blanks, CR, LF and tabs
// removed from both ends.
String NormalizedVersionText(const String& raw);

// The shared-file list entry of a record (kinds 1, 6, 7, 8): the destination with its
// marker, a blank for a permanent entry (flags bit 5, and always kind 6), "^" for a COM
// server, the byte 0xA9 for a type library, nothing for a shared file.
std::optional<String> SharedFileEntry(FileKind kind, int32_t flags, const String& destination);

// --- Writing with retries.
constexpr int kWriteAttempts = 3;
constexpr uint32_t kWriteRetryDelayMs = 50;

struct FirstFailureRemedy {
  bool create_parent_folders = false;        // the folder was missing
  bool clear_protective_attributes = false;  // read-only, hidden, system
};
// What to repair after the first failed attempt.
FirstFailureRemedy RemedyAfterFirstFailure(uint32_t system_error, bool clear_attributes_flag);

// Whether a file that could not be written is handed to a replacement at the next
// start: when it existed (or the package asks for it for every file), and not when its
// drive is missing or its name is invalid.
bool RebootReplacementAllowed(bool existed, bool replace_missing_at_reboot, bool drive_absent,
                              uint32_t last_error);

}  // namespace tess
