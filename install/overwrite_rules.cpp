/*
 * Decides from plain facts whether a file is installed over what is at its destination, and what
 * follows for the log, the uninstall list, the shared-file list and retries. DecideOverwrite works
 * in two stages: the overwrite mode can refuse first, then the kind's own date or version test can
 * still refuse. Nothing here reads or writes a file; callers supply the facts and act on the
 * returned values.
 */
#include "install/overwrite_rules.h"

#include "install/file_times.h"
#include "package/version_compare.h"
#include "system/file_layer.h"

namespace tess {
namespace {

bool IsDateTestedKind(FileKind kind) {
  return kind == FileKind::kSharedFile || kind == FileKind::kFontFile;
}

bool IsVersionTestedKind(FileKind kind) {
  return kind == FileKind::kSystemFile || kind == FileKind::kSystemComServer ||
         kind == FileKind::kSystemTypeLibrary || kind == FileKind::kVersionedAppFile;
}

// The reason must bring its own leading blank and CR LF, since it is joined directly to the
// destination.
OverwriteDecision Skip(const String& destination, const char* reason, bool listed) {
  OverwriteDecision d;
  d.log = destination + reason;
  d.list_for_uninstall = listed;
  return d;
}

// The version-then-date test of kinds 6 to 9 on an existing destination.
OverwriteDecision VersionThenDate(const FileRecord& record, const String& destination,
                                  const ExistingFile& existing, bool listed_when_skipped) {
  // Collects the passed tests for the log line; a refusal returns at once with its own text.
  String reason;
  // Versions are compared only when both sides have one; otherwise the date alone decides. An
  // equal version is refused.
  if (!record.text.IsBlank() && !existing.version.IsBlank()) {
    if (VersionCompare(record.text.c_str(), existing.version.c_str()) <= 0) {
      OverwriteDecision d;
      d.log = destination;
      d.log.AppendFormat(" was not installed because its version (%s) is not newer than %s\r\n",
                         record.text.c_str(), existing.version.c_str());
      d.list_for_uninstall = listed_when_skipped;
      return d;
    }
    reason.AppendFormat("its version (%s) is newer than %s", record.text.c_str(),
                        existing.version.c_str());
  }
  // A newer version is not enough: version 2.0 over 1.5 is still skipped when its date is the same
  // or older.
  if (existing.last_write) {
    const String ours = DateLogText(record.date);
    const String theirs = DateLogText(*existing.last_write);
    if (CompareDates(record.date, *existing.last_write) <= 0) {
      OverwriteDecision d;
      d.log = destination;
      d.log.AppendFormat(" was not installed because its date (%s) is not newer than %s.\r\n",
                         ours.c_str(), theirs.c_str());
      d.list_for_uninstall = listed_when_skipped;
      return d;
    }
    if (!reason.empty()) reason.Append(" and ");
    reason.AppendFormat("its date (%s) is newer than %s", ours.c_str(), theirs.c_str());
  }
  OverwriteDecision d;
  d.install = true;
  d.log = destination;
  // Empty only when neither test could be made, in which case the file is replaced.
  if (reason.empty()) {
    d.log.Append(" is out of date and will be replaced.\r\n");
  } else {
    d.log.Append(" needs replacement because ").Append(reason).Append("\r\n");
  }
  return d;
}

}  // namespace

bool IsInstallFolderKind(FileKind kind) {
  switch (kind) {
    case FileKind::kAppFile:
    case FileKind::kStartupAppFile:
    case FileKind::kVersionedAppFile:
    case FileKind::kDriverInf:
    case FileKind::kMsiPackage:
    case FileKind::kControlPanelApplet:
      return true;
    default:
      return false;
  }
}

OverwriteDecision DecideOverwrite(const FileRecord& record, const String& destination,
                                  const ExistingFile& existing) {
  const bool keep = (record.flags & kKeepOnUninstall) != 0;
  // A skipped file that the product owns is still removed by its uninstaller.
  const bool listed_when_skipped = IsInstallFolderKind(record.kind) && !keep;

  switch (OverwriteModeOf(record.flags)) {
    case OverwriteMode::kNever:
      // The default decision: no install, no log line and no uninstall entry.
      return {};
    case OverwriteMode::kOnlyIfPresent:
      if (!existing.exists)
        return Skip(destination, " was not installed because it does not already exist.\r\n",
                    false);
      break;
    case OverwriteMode::kOnlyIfAbsent:
      if (existing.exists)
        return Skip(destination, " was not installed because it already exists.\r\n",
                    listed_when_skipped);
      break;
    case OverwriteMode::kUnlessExistingNewer:
      // Needs both dates; when one is missing the mode lets the file through. Only a strictly
      // newer existing file is refused here, so equal dates pass on to the kind's test.
      if (existing.last_write && HasDateAndTime(record.date) &&
          CompareDates(*existing.last_write, record.date) > 0)
        return Skip(destination, " was not installed because the existing file is newer.\r\n",
                    listed_when_skipped);
      break;
    // Lifts only the mode's condition; the kind's test below can still skip the file.
    case OverwriteMode::kAlways:
      break;
  }

  OverwriteDecision install;
  install.install = true;
  // With nothing to compare against, the kind's test is left out and no log line is made.
  if (!existing.exists) return install;
  if (IsDateTestedKind(record.kind)) {
    install.existed = true;
    // Equal dates count as up to date: a shared file with the same date passes
    // kUnlessExistingNewer above but is skipped here. If either date is missing, the file is
    // replaced.
    if (HasDateAndTime(record.date) && existing.last_write &&
        CompareDates(*existing.last_write, record.date) >= 0)
      return Skip(destination, " is up to date.\r\n", false);
    install.log = destination + " is out of date and will be replaced.\r\n";
    return install;
  }
  if (IsVersionTestedKind(record.kind)) {
    // Of the version-tested kinds only kVersionedAppFile goes to the installation folder, so only
    // it can be listed when skipped.
    OverwriteDecision d = VersionThenDate(record, destination, existing,
                                          record.kind == FileKind::kVersionedAppFile && !keep);
    d.existed = true;
    return d;
  }
  // The remaining kinds have no test of their own and are replaced without a log line.
  return install;
}

String NormalizedVersionText(const String& raw) {
  String text = raw;
  // Only the ends are trimmed afterwards: " 1, 2, 0 " becomes "1. 2. 0", with its inner blanks
  // kept.
  text.ReplaceAll(",", ".");
  return text.Trim();
}

std::optional<String> SharedFileEntry(FileKind kind, int32_t flags, const String& destination) {
  const bool permanent = (flags & kKeepOnUninstall) != 0 || kind == FileKind::kSystemFile;
  switch (kind) {
    case FileKind::kSharedFile:
      return permanent ? destination + " " : destination;
    case FileKind::kSystemFile:
      return destination + " ";
    case FileKind::kSystemComServer:
      // The marker is one last character, and permanence takes the place of the kind's own:
      // "a.dll" gives "a.dll^", or "a.dll " with kKeepOnUninstall set.
      return destination + (permanent ? " " : "^");
    case FileKind::kSystemTypeLibrary:
      return permanent ? destination + " " : destination + '\xA9';
    default:
      // No entry at all, which differs from an entry without a marker; fonts end here too.
      return std::nullopt;
  }
}

FirstFailureRemedy RemedyAfterFirstFailure(uint32_t system_error, bool clear_attributes_flag) {
  FirstFailureRemedy remedy;
  // The two remedies are independent: folders depend on the error alone, attributes on the flag
  // alone, so both can be asked for at once.
  remedy.create_parent_folders = system_error == syserr::kPathNotFound;
  remedy.clear_protective_attributes = clear_attributes_flag;
  return remedy;
}

bool RebootReplacementAllowed(bool existed, bool replace_missing_at_reboot, bool drive_absent,
                              uint32_t last_error) {
  // Tested first, so a missing drive or invalid name rules out the replacement even when the
  // package asks for it for every file.
  if (drive_absent || last_error == syserr::kInvalidName) return false;
  return existed || replace_missing_at_reboot;
}

}  // namespace tess
