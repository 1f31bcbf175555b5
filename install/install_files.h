// InstallFiles: takes the product's files out of the archive data and places them on
// the machine, recording what the later steps need.
//
// The work is "decide, then do": the destination (file_destinations.h) and the
// overwrite decision (overwrite_rules.h) are pure; this loop gathers the facts about
// each destination, carries out the decision through the file layer (file_writer.h),
// logs it and fills the run's lists. The archive is read one chunk at a time, and a
// long file is streamed into a staging file beside its destination, so memory stays
// bounded by the chunk size whatever the size of the files.
#pragma once

#include <cstdint>
#include <functional>

#include "core/containers.h"
#include "core/string.h"
#include "install/error_report.h"
#include "install/file_destinations.h"
#include "install/install_log.h"
#include "install/uninstall_list.h"
#include "package/file_record.h"
#include "package/own_package.h"
#include "package/setup_data.h"
#include "package/streaming_archive_reader.h"
#include "system/file_layer.h"
#include "system/reboot_ops.h"

namespace tess {

// ProductFlags bits read or set by file installation.
inline constexpr int kFlagReplaceMissingAtReboot = 11;
inline constexpr int kFlagRebootRequired = 14;
inline constexpr int kFlagVerifyWrittenFiles = 18;
inline constexpr int kFlagClearAttributesToWrite = 19;
inline constexpr int kFlagLogEachFile = 20;
inline constexpr int kFlagGenericFileStatus = 49;
inline constexpr int kFlagBindImages = 58;

// Language messages shown or written by file installation.
inline constexpr int kMessagePreparing = 8;
inline constexpr int kMessageCannotCreateFolder = 25;
inline constexpr int kMessageReadingArchive = 29;
inline constexpr int kMessageCannotWrite = 31;
inline constexpr int kMessageInstalling = 54;
inline constexpr int kMessageArchiveChecked = 62;

// The lists that file installation fills; the later steps read them.
struct FileInstallLists {
  Vector<ShortcutRecord> shortcuts;  // shortcut requests of the files
  Vector<String> shared_files;       // destinations with their marker (SharedFileEntry)
  Vector<String> com_servers;
  Vector<String> type_libraries;
  Vector<String> drivers;  // driver information files written directly
  // Lower-cased destinations of every file written directly (not of those left to the
  // next start); the pending operations are pruned against it.
  Vector<String> installed;
  void Clear();
};

// The progress page's operations; the defaults do nothing.
class FileInstallProgress {
 public:
  virtual ~FileInstallProgress() = default;
  // Records the step's start time, then shows the message.
  virtual void SetStatusMessage(int /*message*/) {}
  virtual void RecordStepStart() {}
  // The text and the position may be shown a little later than asked for (the display
  // is paced); ShowWaiting shows what waits at once, before work that may take long.
  virtual void SetStatus(const String& /*text*/) {}
  virtual void SetProgress(int /*position*/) {}
  virtual void PacingDelay(uint32_t /*milliseconds*/) {}
  virtual void PumpMessages() {}
  virtual void ShowWaiting() {}
};

// The registrations that follow a direct write, carried out by their own steps.
enum class FileFollowUp { kRegisterFont, kInstallPackage, kRegisterApplet, kBindImage };

struct FileInstallJob {
  FileInstallJob(FileSystem& file_system, SetupData& setup_data, InstallLog& install_log,
                 ErrorReport& error_report, UninstallList& uninstall_list,
                 FileInstallLists& file_lists)
      : fs(file_system),
        setup(setup_data),
        log(install_log),
        errors(error_report),
        uninstall(uninstall_list),
        lists(file_lists) {}

  FileSystem& fs;
  SetupData& setup;  // ProductFlags (bit 14 is set here), PacingTime
  InstallLog& log;
  ErrorReport& errors;
  UninstallList& uninstall;
  FileInstallLists& lists;

  // The archive data and its content sizes (the package header's ContentSizes).
  // open_archive, when given, opens the archive into `archive`, calling between_checks
  // after its length check and before its checksum test.
  std::function<void(ArchiveView* archive, const std::function<void()>& between_checks)>
      open_archive;
  ArchiveView archive;
  Vector<int32_t> content_sizes;

  FileFolders folders;
  ExpandPathFunction expand;
  std::function<String(int message)> message;  // the current language's messages
  FileInstallProgress* progress = nullptr;     // null: no page
  // The conditional deletions of installation time (run after the archive is open).
  std::function<void()> run_deletions;
  std::function<void(FileFollowUp what, const FileRecord& record, const String& destination)>
      follow_up;
  // After the loop: the font-change broadcast, and the shared-file counting after the
  // pending operations were pruned.
  std::function<void()> after_fonts;
  std::function<void()> count_shared_files;
  PendingOperationsStore* pending = nullptr;  // null: the system's

  // Chunks are read and decoded ahead on worker threads while files are written.
  bool decode_ahead = true;
  // Bodies longer than this are streamed (tests lower it).
  int32_t whole_record_limit = kWholeRecordLimit;
};

// Installs every file record. Any inconsistency of the archive stops the run with the
// corrupt-installer error; a file that cannot be written is reported and skipped.
void InstallFiles(FileInstallJob& job);

}  // namespace tess
