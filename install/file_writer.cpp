/*
 * Puts one file's content at its destination in repeated attempts and, when these fail, tries to
 * leave the replacement to the next start. WriteInstalledFile drives the work: Attempt writes or
 * moves the content, ReadsBack compares it on request, and StampWritten sets date and attributes
 * last. Content in memory can be written again, but a staging file is gone after one successful
 * move, and much of the branching follows from that. StagingFile is used earlier, in the order
 * construct, Write, Finish, Release; its file then belongs to WriteInstalledFile.
 */
#include "install/file_writer.h"

#include "core/fatal.h"
#include "core/system_error.h"
#include "install/error_report.h"
#include "install/file_times.h"
#include "install/overwrite_rules.h"
#include "system/path.h"
#include "system/reboot_ops.h"

namespace tess {
namespace {

constexpr int32_t kVerifyBlock = 4096;
constexpr uint32_t kProtectiveAttributes = kAttrReadOnly | kAttrHidden | kAttrSystem;

bool DriveAbsent(FileSystem& fs, const String& path) {
  char letter = DriveLetterOf(WithoutMarker(path));
  return letter != 0 && !QueryDrive(fs, letter).present;
}

// Renaming over a file that another program holds open is refused as "access denied";
// it is the lock it is.
uint32_t LockAwareError(FileSystem& fs, const String& destination, uint32_t error) {
  // Other codes, 0 for success included, pass through; only a refusal costs the extra open. The
  // repair and reboot decisions then receive a sharing violation when the destination proves
  // locked.
  if (error != syserr::kAccessDenied) return error;
  FileObject probe(fs);
  if (probe.Open(destination, kOpenMustExist | kOpenNoSharingRetry) == FileError::kLocked)
    return syserr::kSharingViolation;
  return error;
}

// One attempt to put the content at the destination; the system error of a failure.
// A new file is stamped with the record date by the handle that wrote it (*stamped).
uint32_t Attempt(FileSystem& fs, const FileWriteRequest& r, bool* stamped) {
  *stamped = false;
  if (r.staged_path.empty()) {
    const FileTime date = FileTimeFromStored(r.date);
    if (ReplaceFileContents(fs, r.destination, r.bytes, r.size, date ? &date : nullptr, stamped) ==
        FileError::kSuccess)
      return 0;
    // Success is 0 here, so a failure that left no system error must return something else, or the
    // caller would take it for a finished write.
    uint32_t error = fs.LastError();
    return error ? error : syserr::kWriteFault;
  }
  uint32_t error = fs.ReplaceByMove(r.staged_path, r.destination);
  return LockAwareError(fs, r.destination, error);
}

// Whether the destination now holds exactly the content, read back in small blocks.
bool ReadsBack(FileSystem& fs, const FileWriteRequest& r) {
  FileObject file(fs);
  // A wrong length fails before any content is read. An empty file skips the loop; if it was
  // staged, its checksum is still compared.
  if (file.Open(r.destination, kModeVerify) != FileError::kSuccess || file.Size() != r.size)
    return false;
  uint8_t block[kVerifyBlock];
  ChecksumAccumulator sum(r.size);
  for (int32_t done = 0; done < r.size;) {
    // The last block is shorter: for 10000 bytes the reads are 4096, 4096 and 1808.
    int32_t n = r.size - done < kVerifyBlock ? r.size - done : kVerifyBlock;
    if (!file.ReadBlock(block, n)) return false;
    // Memory content is compared byte for byte. Staged content has no copy left after the move, so
    // its checksum is gathered block by block.
    if (r.staged_path.empty()) {
      for (int32_t i = 0; i < n; ++i)
        if (block[i] != r.bytes[done + i]) return false;
    } else {
      sum.Add(block, n);
    }
    done += n;
  }
  return !r.staged_path.empty() ? sum.Value() == r.staged_checksum : true;
}

void StampWritten(FileSystem& fs, const FileWriteRequest& r, bool times_stamped) {
  if (FileTime t = FileTimeFromStored(r.date); t && !times_stamped)
    SetFileTimes(fs, r.destination, t, t);
  if (r.attributes != -1)
    SetFileAttributesMasked(fs, r.destination, static_cast<uint32_t>(r.attributes),
                            kRecordAttributeMask);
}

// Hands a staged content to the next start; the staging file is removed on failure.
RebootReplacement RegisterStagedReplacement(FileSystem& fs, const FileWriteRequest& r) {
  RebootReplacement result;
  // The date goes on the staging file now, as nothing here runs after the move at the next start.
  if (FileTime t = FileTimeFromStored(r.date)) SetFileTimes(fs, r.staged_path, t, t);
  result.temp_path = ShortPath(fs, r.staged_path);
  if (MoveFileWithOptions(fs, result.temp_path, kMoveAtReboot, r.destination)) {
    result.stage = RebootReplacement::Stage::kRegistered;
    result.error = syserr::kBusy;
    return result;
  }
  result.stage = RebootReplacement::Stage::kNotRegistered;
  result.error = fs.LastError();
  fs.RemoveFile(r.staged_path);
  // Removing the file may change the last error, so the registration's own error is put back.
  fs.SetLastError(result.error);
  return result;
}

}  // namespace

FileWriteResult WriteInstalledFile(FileSystem& fs, const FileWriteRequest& r) {
  if (r.size < 0) ReportCorrupt(5);
  FileWriteResult result;
  uint32_t error = 0;
  // True while this function still owns a staging file that it must register or remove; a
  // successful move ends that.
  bool staged_left = !r.staged_path.empty();
  // A staging error means there is no content to write, so the loop is skipped and that error is
  // reported below.
  const int attempts = r.staging_error ? 0 : kWriteAttempts;
  if (r.staging_error) error = r.staging_error;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (attempt > 0) fs.Sleep(kWriteRetryDelayMs);
    bool stamped = false;
    error = Attempt(fs, r, &stamped);
    if (error == 0) {
      staged_left = false;
      if (!r.verify || ReadsBack(fs, r)) {
        StampWritten(fs, r, stamped);
        result.outcome = FileWriteOutcome::kWritten;
        return result;
      }
      // A staged content is gone once moved: its mismatch cannot be written again.
      if (!r.staged_path.empty()) attempt = kWriteAttempts;
      // The jump past the limit makes this true at once for staged content; memory content gets
      // here only on its last attempt. The outcome is still kFailed, and the reboot fallback is
      // not tried.
      if (attempt + 1 >= kWriteAttempts) {
        fs.SetLastError(0);
        result.text = FormatFailureEntry(r.write_failed_text, r.destination, SystemErrorText(0));
        return result;
      }
      continue;
    }
    // Repairs are tried once, after the first failure, so that the remaining attempts can succeed
    // where this one did not.
    if (attempt == 0) {
      FirstFailureRemedy remedy = RemedyAfterFirstFailure(error, r.clear_attributes);
      if (remedy.create_parent_folders) CreateFolderTree(fs, ParentFolder(r.destination));
      if (remedy.clear_protective_attributes)
        ClearFileAttributes(fs, r.destination, kProtectiveAttributes);
    }
  }

  const bool drive_absent = DriveAbsent(fs, r.destination);
  String text = "\r\n" + r.write_failed_text + " " + r.destination + "\r\n";
  if (drive_absent) {
    text.AppendFormat("Drive %c: is not present.\r\n", DriveLetterOf(WithoutMarker(r.destination)));
  } else if (String reason = SystemErrorText(error); !reason.empty()) {
    text.Append(reason).Append("\r\n\r\n");
  }

  if (!RebootReplacementAllowed(r.existed, r.replace_missing_at_reboot, drive_absent, error)) {
    // The caller has released the staging file, so nothing else would remove it.
    if (staged_left) fs.RemoveFile(r.staged_path);
    result.text = text;
    return result;
  }
  RebootReplacement staged;
  if (staged_left) {
    staged = RegisterStagedReplacement(fs, r);
  } else if (r.staging_error) {
    staged.error = r.staging_error;  // the content was not kept anywhere
  } else {
    staged = StageRebootReplacement(fs, r.destination, r.bytes, r.size, FileTimeFromStored(r.date));
  }
  switch (staged.stage) {
    case RebootReplacement::Stage::kNoTempFile:
      text.AppendFormat(
          "Failed to register '%s' for replacement because no temporary file could be "
          "created.\r\n%s\r\n\r\n",
          r.destination.c_str(), SystemErrorText(staged.error).c_str());
      break;
    case RebootReplacement::Stage::kNotRegistered:
      text.AppendFormat(
          "Failed to register '%s' for replacement with temporary file '%s'\r\n%s\r\n\r\n",
          r.destination.c_str(), staged.temp_path.c_str(), SystemErrorText(staged.error).c_str());
      break;
    case RebootReplacement::Stage::kRegistered:
      text.AppendFormat(
          "\"%s\" was successfully registered for replacement.\r\nTemporary file is "
          "\"%s\"\r\nReboot will be required.\r\n\r\n",
          r.destination.c_str(), staged.temp_path.c_str());
      result.outcome = FileWriteOutcome::kLeftToReboot;
      break;
  }
  result.text = text;
  return result;
}

// --- Staging file

StagingFile::StagingFile(FileSystem& fs, const String& destination) : fs_(fs), file_(fs) {
  const String folder = ParentFolder(destination);
  for (int attempt = 0; attempt < kWriteAttempts && !ok_; ++attempt) {
    if (attempt > 0) fs_.Sleep(kWriteRetryDelayMs);
    path_ =
        CreateUniqueTempFile(fs_, folder.empty() ? String(".") : folder, String(), kTempNoFallback);
    if (path_.empty()) {
      error_ = fs_.LastError();
      // The unique-name service reports a missing folder as "not a directory".
      if (!folder.empty() && !fs_.FolderExists(folder)) error_ = syserr::kPathNotFound;
    } else if (file_.Open(path_, kModeWriteFile) != FileError::kSuccess) {
      error_ = fs_.LastError();
      fs_.RemoveFile(path_);
      path_.Clear();
    } else {
      ok_ = true;
      error_ = 0;
      break;
    }
    // Reached only after a failure. Passing false withholds leave to clear attributes; of the
    // repairs, only creating the folder is used.
    if (attempt == 0 && RemedyAfterFirstFailure(error_, false).create_parent_folders)
      CreateFolderTree(fs_, folder);
  }
}

// The handle is closed first, since Windows can refuse to delete an open file. After Release the
// path is empty and the file stays.
StagingFile::~StagingFile() {
  file_.Close();
  if (!path_.empty()) fs_.RemoveFile(path_);
}

// A sink cannot report back, so the first failure is kept and later blocks are ignored; Finish
// tells the caller.
void StagingFile::Write(const uint8_t* bytes, int32_t count) {
  if (!ok_) return;
  if (!file_.WriteBlock(bytes, count)) {
    ok_ = false;
    error_ = fs_.LastError();
  }
}

// Closes the handle even after a failure, as the file is moved or removed next. An error from the
// constructor or a Write is kept and gives false.
bool StagingFile::Finish() {
  if (ok_ && !file_.Flush()) {
    ok_ = false;
    error_ = fs_.LastError();
  }
  file_.Close();
  return ok_;
}

String StagingFile::Release() {
  String path = path_;
  path_.Clear();
  return path;
}

}  // namespace tess
