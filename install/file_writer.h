// Writing one installed file: the attempts with their repairs, verification, date and
// attributes, and the fallback to a replacement at the next start for a destination
// that cannot be replaced now.
//
// Every write replaces the destination safely: the content goes into a temporary file
// in the destination's folder, is flushed, and only then moved over the destination, so
// a failure leaves the old file as it was. A content that was streamed out of the
// archive is already in such a staging file (StagingFile) and is only moved.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "package/setup_data.h"
#include "package/streaming_archive_reader.h"
#include "system/file_layer.h"

namespace tess {

struct FileWriteRequest {
  String destination;
  // The content in memory...
  const uint8_t* bytes = nullptr;
  int32_t size = 0;
  // ...or in a staging file made by StagingFile (size and checksum of its content).
  String staged_path;
  uint32_t staged_checksum = 0;
  // Not 0 when the staging file for a streamed content could not be made: the write
  // fails with this system error, and no replacement at the next start is possible.
  uint32_t staging_error = 0;

  StoredDateTime date;                     // stamped as creation and last-write time when complete
  int32_t attributes = -1;                 // -1: left as the system sets them
  bool existed = false;                    // see OverwriteDecision::existed
  bool verify = false;                     // read the file back after writing
  bool clear_attributes = false;           // clear read-only, hidden, system to retry
  bool replace_missing_at_reboot = false;  // offer the reboot fallback for new files too
  String write_failed_text;                // the language's "could not write" message
};

enum class FileWriteOutcome { kWritten, kLeftToReboot, kFailed };

struct FileWriteResult {
  FileWriteOutcome outcome = FileWriteOutcome::kFailed;
  // For kFailed the error report entry, for kLeftToReboot the install log text.
  String text;
};

// A negative size is a corrupt package (code 5).
FileWriteResult WriteInstalledFile(FileSystem& fs, const FileWriteRequest& request);

// The attribute bits a record may set: read-only, hidden, system, archive, temporary,
// offline.
constexpr uint32_t kRecordAttributeMask = 0x1127;

// A temporary file in the destination's folder that receives a streamed content. It is
// created with the same attempts as a direct write (a missing folder is created, the
// destination's protective attributes are not touched), keeps the folder's inherited
// security, and is removed again unless Release hands it on.
class StagingFile : public ContentSink {
 public:
  StagingFile(FileSystem& fs, const String& destination);
  ~StagingFile() override;

  // False when no staging file could be made; the system error stays in error().
  bool ok() const { return ok_; }
  uint32_t error() const { return error_; }
  const String& path() const { return path_; }

  void Write(const uint8_t* bytes, int32_t count) override;
  // Flushes and closes; false when a write failed.
  bool Finish();
  // Gives up ownership: the file is no longer removed by the destructor.
  String Release();

 private:
  FileSystem& fs_;
  FileObject file_;
  String path_;
  bool ok_ = false;
  uint32_t error_ = 0;
};

}  // namespace tess
