#include "install/destination_checks.h"

#include "core/safe_format.h"
#include "install/created_items.h"
#include "system/path.h"

namespace tess {

DestinationRefusal CheckDestination(const String& directory, const DriveFacts& drive,
                                    const DestinationRules& rules) {
  if (!ValidateFileName(directory) || !IsAbsolutePath(directory)) {
    return DestinationRefusal::kInvalidName;
  }
  const char letter = DriveLetterOf(WithoutMarker(directory));
  // A missing drive is ruled out first, so the kind and read-only tests below judge a drive that
  // is present.
  if (letter && !drive.present) return DestinationRefusal::kMissingDrive;
  const bool unc = WithoutMarker(directory).StartsWith("\\\\");
  if (rules.refuse_network && (unc || (letter && (drive.kinds & kDriveRemote)))) {
    return DestinationRefusal::kNetwork;
  }
  // "C:\" has 3 characters and is refused; "C:\A" has 4 and passes.
  if (directory.length() <= 3) return DestinationRefusal::kDriveRoot;
  if (!rules.program_files.empty() && SamePathIgnoringCase(directory, rules.program_files)) {
    return DestinationRefusal::kProgramFiles;
  }
  // A read-only volume is refused whatever the rules say. A path without a letter skips this test.
  if (letter &&
      (drive.read_only || (rules.refuse_removable && (drive.kinds & kDriveRemovableMedia)))) {
    return DestinationRefusal::kUnwritableDrive;
  }
  return DestinationRefusal::kNone;
}

String DestinationRefusalText(DestinationRefusal refusal, const String& directory,
                              const DestinationRules& rules, const MessageLookup& message) {
  const int letter = DriveLetterOf(WithoutMarker(directory));
  switch (refusal) {
    case DestinationRefusal::kNone:
      return String();
    case DestinationRefusal::kInvalidName:
      // The folder is appended, not formatted, so a percent sign in it stays plain text.
      return message(14) + "\r\n\r\n" + directory;
    case DestinationRefusal::kMissingDrive:
      return FormatUntrusted(message(16), {letter});
    case DestinationRefusal::kNetwork:
      return message(66);
    case DestinationRefusal::kDriveRoot:
      return message(17);
    case DestinationRefusal::kProgramFiles:
      return FormatUntrusted(message(18), {rules.program_files});
    case DestinationRefusal::kUnwritableDrive:
      return FormatUntrusted(message(96), {letter});
  }
  return String();
}

bool NotEnoughSpace(int64_t required, const DriveFacts& drive) {
  // With free_bytes at -1, a requirement of 1 is too much but 0 still fits.
  return required > (drive.free_bytes > 0 ? drive.free_bytes : 0);
}

FolderReadiness MakeFolderReady(FileSystem& fs, const String& directory, uint32_t* system_error,
                                Array<String>* created) {
  *system_error = 0;
  if (!FolderExists(fs, directory) && !CreateFolderTreeNoting(fs, directory, created)) {
    *system_error = fs.LastError();
    return FolderReadiness::kCannotCreate;
  }
  const String probe = CreateUniqueTempFile(fs, directory, String(), kTempNoFallback);
  if (probe.empty()) {
    *system_error = fs.LastError();
    return FolderReadiness::kCannotWrite;
  }
  fs.RemoveFile(probe);
  return FolderReadiness::kReady;
}

}  // namespace tess
