#include "install/install_files.h"

#include <algorithm>

#include "core/fatal.h"
#include "core/system_error.h"
#include "install/file_times.h"
#include "install/file_writer.h"
#include "install/overwrite_rules.h"
#include "package/package_result.h"
#include "system/path.h"

namespace tess {
namespace {

// A record with this name is shown with the generic status text.
constexpr char kHiddenRecordName[] = "b/0@+";

// The flags are shifted down because an int 1 shifted up could not reach bits such as 49 and 58.
bool FlagSet(const SetupData& setup, int bit) { return (setup.ProductFlags >> bit) & 1; }

bool IsVersionTested(FileKind kind) {
  return kind == FileKind::kSystemFile || kind == FileKind::kSystemComServer ||
         kind == FileKind::kSystemTypeLibrary || kind == FileKind::kVersionedAppFile;
}

class Run {
 public:
  // Without a page the calls go to none_, which does nothing, so no progress call needs a null
  // test. progress_ may refer into this very object, so a Run must not be copied.
  explicit Run(FileInstallJob& job) : job_(job), progress_(job.progress ? *job.progress : none_) {}

  void Go() {
    OpenArchive();
    ArchiveReadOptions options = ArchiveOptionsFor(job_.setup.ProductFlags);
    options.decode_ahead = job_.decode_ahead;
    options.on_chunk = [this] { progress_.SetStatusMessage(kMessageReadingArchive); };
    // The options are moved into the reader, so they must be complete before this line.
    StreamingArchiveReader reader(job_.archive, job_.content_sizes, std::move(options),
                                  job_.whole_record_limit);
    const int32_t count = reader.record_count();
    for (int32_t i = 0; i < count; ++i) {
      FileRecord record;
      Check(reader.Next(&record));
      // Maps the records onto 28 to 89: with 4 records the positions are 28, 43, 59 and 74. The
      // product is widened because i * 62 outgrows 32 bits beyond about 34 million records. A
      // count of 0 never gets here, so nothing is divided by it.
      progress_.SetProgress(28 + static_cast<int>(static_cast<int64_t>(i) * 62 / count));
      progress_.PumpMessages();
      InstallRecord(reader, record);
    }
    Check(reader.Finish());
    if (job_.after_fonts) job_.after_fonts();
    progress_.SetProgress(91);
    String pruned;
    PrunePendingOperations(job_.fs, job_.pending ? *job_.pending : SystemPendingOperations(),
                           job_.lists.installed, &pruned);
    job_.log.AppendString(pruned);
    progress_.SetProgress(92);
    if (job_.count_shared_files) job_.count_shared_files();
  }

 private:
  static void Check(int code) {
    if (code != kPackageOk) ReportCorrupt(code);
  }

  String Message(int number) const { return job_.message ? job_.message(number) : String(); }

  void OpenArchive() {
    progress_.SetStatusMessage(kMessagePreparing);
    progress_.SetProgress(2);
    if (job_.open_archive) {
      job_.open_archive(&job_.archive, [this] {
        progress_.PacingDelay(job_.setup.PacingTime);
        progress_.SetStatusMessage(kMessageArchiveChecked);
        progress_.SetProgress(21);
      });
      progress_.PacingDelay(job_.setup.PacingTime);
    }
    progress_.SetStatusMessage(kMessageInstalling);
    progress_.SetProgress(26);
    if (job_.run_deletions) {
      progress_.ShowWaiting();
      job_.run_deletions();
    }
    progress_.SetProgress(27);
    job_.uninstall.Clear();
    job_.lists.Clear();
  }

  ExistingFile Inspect(const FileRecord& record, const String& destination) {
    ExistingFile existing;
    existing.exists = FileExists(job_.fs, destination);
    // A missing destination keeps the default date and version, and nothing more is read from
    // disk.
    if (!existing.exists) return existing;
    FileTime time;
    if (GetLastWriteTime(job_.fs, destination, &time))
      existing.last_write = StoredFromFileTime(time);
    // Only the kinds tested by version cost this read; for the others the version stays at its
    // default.
    if (IsVersionTested(record.kind))
      existing.version = NormalizedVersionText(FileVersionText(job_.fs, destination));
    return existing;
  }

  void RecordFile(const String& path) {
    job_.uninstall.RecordUninstallPath(path, UninstallPathKind::kFile);
  }

  // Entries that a record makes whether or not it is written.
  void ListShared(const FileRecord& record, const String& destination) {
    if (auto entry = SharedFileEntry(record.kind, record.flags, destination))
      job_.lists.shared_files.Add(*entry);
    if (record.kind == FileKind::kSystemComServer) job_.lists.com_servers.Add(destination);
    if (record.kind == FileKind::kSystemTypeLibrary) job_.lists.type_libraries.Add(destination);
  }

  void RequestShortcut(const FileRecord& record, const String& destination) {
    // A startup file always asks for a shortcut, an application file only with one of the two
    // flags. A startup file without flags gives desktop 0, start menu 0 and startup 1.
    const bool wants = record.kind == FileKind::kStartupAppFile ||
                       (record.kind == FileKind::kAppFile &&
                        (record.flags & (kDesktopShortcut | kStartMenuShortcut)) != 0);
    if (!wants) return;
    ShortcutRecord s;
    s.desktop = (record.flags & kDesktopShortcut) ? 1 : 0;
    s.start_menu = (record.flags & kStartMenuShortcut) ? 1 : 0;
    s.startup = record.kind == FileKind::kStartupAppFile ? 1 : 0;
    s.permanent = (record.flags & kKeepOnUninstall) ? 1 : 0;
    s.target = destination;
    s.name = record.text;
    s.icon = record.shortcut_icon;
    s.arguments = record.shortcut_arguments;
    s.working_folder = record.shortcut_working_folder;
    job_.lists.shortcuts.Add(std::move(s));
  }

  // Creates the destination's folder; false (reported) when it cannot be made. A folder
  // made (or found) once is not asked for again in this run: each check is several
  // system calls, and most files share their folder with the file before. Should a
  // folder vanish meanwhile, the write's first failure creates it again.
  bool MakeFolder(const FileRecord& record, const String& destination) {
    const String folder = ParentFolder(destination);
    if (SamePathIgnoringCase(folder, job_.folders.install_dir)) return true;
    const String key = folder.Lowered();
    auto known = std::lower_bound(folders_made_.begin(), folders_made_.end(), key);
    const bool made = known != folders_made_.end() && *known == key;
    if (!made && !CreateFolderTree(job_.fs, folder)) {
      const uint32_t error = job_.fs.LastError();
      const String reason = FileExists(job_.fs, folder)
                                ? String(
                                      "Cannot create directory because there is a file with "
                                      "the same name.")
                                : SystemErrorText(error);
      job_.errors.Append(String::Format("%s %s\r\n%s\r\n\r\nNot installed: %s\r\n\r\n",
                                        Message(kMessageCannotCreateFolder).c_str(), folder.c_str(),
                                        reason.c_str(), destination.c_str()));
      return false;
    }
    if (!made) folders_made_.InsertAt(static_cast<int32_t>(known - folders_made_.begin()), key);
    const bool keep = (record.flags & kKeepOnUninstall) != 0;
    if (!keep && (IsInstallFolderKind(record.kind) || record.kind == FileKind::kSharedFile))
      job_.uninstall.RecordUninstallPath(folder, UninstallPathKind::kFolder);
    return true;
  }

  // Reads a skipped record's streamed content, so that it is checked all the same.
  static void Drain(StreamingArchiveReader& reader) {
    if (reader.content_pending()) Check(reader.ReadContent(nullptr));
  }

  void InstallRecord(StreamingArchiveReader& reader, const FileRecord& record) {
    const FileDestination target = ResolveFileDestination(record, job_.folders, job_.expand);
    const String& destination = target.path;
    const String log_line = FileNamePart(target.name) + " >>> " + destination;
    if (FlagSet(job_.setup, kFlagGenericFileStatus) || record.name == kHiddenRecordName) {
      progress_.SetStatusMessage(kMessageInstalling);
    } else {
      progress_.RecordStepStart();
      progress_.SetStatus(destination);
    }
    // Comes before the decision, so a file that is already there and stays untouched is listed
    // too.
    ListShared(record, destination);

    const OverwriteDecision decision =
        DecideOverwrite(record, destination, Inspect(record, destination));
    job_.log.AppendString(decision.log);
    if (!decision.install) {
      // A file that is not written can still belong on the uninstall list; the decision says so.
      if (decision.list_for_uninstall) RecordFile(destination);
      Drain(reader);
      return;
    }
    // Requested before the write, so a file left to the next start has its shortcut too.
    RequestShortcut(record, destination);
    if (target.create_folders && !MakeFolder(record, destination)) {
      Drain(reader);
      return;
    }
    // Recorded before the write for a similar reason: Write returns false for a file left to the
    // next start, and the return below would skip the entry.
    if ((record.flags & kKeepOnUninstall) == 0 && IsInstallFolderKind(record.kind))
      RecordFile(destination);

    if (!Write(reader, record, destination, decision.existed)) return;

    if (FlagSet(job_.setup, kFlagLogEachFile)) job_.log.AppendLine(log_line);
    FollowUp(record, destination);
    job_.lists.installed.Add(destination.Lowered());
  }

  // Writes the file; true when it was written directly.
  bool Write(StreamingArchiveReader& reader, const FileRecord& record, const String& destination,
             bool existed) {
    FileWriteRequest request;
    request.destination = destination;
    request.date = record.date;
    request.attributes = record.attributes;
    request.existed = existed;
    request.verify = FlagSet(job_.setup, kFlagVerifyWrittenFiles);
    request.clear_attributes = FlagSet(job_.setup, kFlagClearAttributesToWrite);
    request.replace_missing_at_reboot = FlagSet(job_.setup, kFlagReplaceMissingAtReboot);
    request.write_failed_text = Message(kMessageCannotWrite);
    request.size = record.content_size;

    FileWriteResult result;
    if (reader.content_pending()) {
      // The content goes beside its destination first; only an intact content is moved
      // over it. A corrupt one stops the run after the staging file is removed.
      int code;
      {
        // The inner block ends before Check, so the destructor has run by the time a bad code
        // stops the run. If the staging file could not be made, the content is read all the same
        // and its blocks are dropped, so the archive is still checked.
        StagingFile staging(job_.fs, destination);
        code = reader.ReadContent(&staging);
        if (code == kPackageOk) {
          if (staging.Finish()) {
            request.staged_path = staging.Release();
            request.staged_checksum = reader.last_content_checksum();
          } else {
            // Must not be 0: WriteInstalledFile would then see neither a staged path nor an error
            // and would write from null bytes.
            request.staging_error = staging.error() ? staging.error() : syserr::kWriteFault;
          }
        }
      }
      Check(code);
      result = WriteInstalledFile(job_.fs, request);
    } else {
      request.bytes = record.content();
      result = WriteInstalledFile(job_.fs, request);
    }
    switch (result.outcome) {
      case FileWriteOutcome::kWritten:
        return true;
      case FileWriteOutcome::kLeftToReboot:
        // Sets bit 14, which is 0x4000. The false below keeps the file out of the follow-ups and
        // the installed list, as it is not in place yet.
        job_.setup.ProductFlags |= uint64_t{1} << kFlagRebootRequired;
        job_.log.AppendString(result.text);
        return false;
      case FileWriteOutcome::kFailed:
        job_.errors.Append(result.text);
        return false;
    }
    return false;
  }

  void FollowUp(const FileRecord& record, const String& destination) {
    if (record.kind == FileKind::kDriverInf) job_.lists.drivers.Add(destination);
    if (!job_.follow_up) return;
    switch (record.kind) {
      case FileKind::kFontFile:
        Follow(FileFollowUp::kRegisterFont, record, destination);
        break;
      case FileKind::kMsiPackage:
        Follow(FileFollowUp::kInstallPackage, record, destination);
        break;
      case FileKind::kControlPanelApplet:
        Follow(FileFollowUp::kRegisterApplet, record, destination);
        break;
      default:
        break;
    }
    if (FlagSet(job_.setup, kFlagBindImages) && destination.EndsWithNoCase(".exe"))
      Follow(FileFollowUp::kBindImage, record, destination);
  }

  // A registration or a package run can take long: the page shows its file meanwhile.
  void Follow(FileFollowUp step, const FileRecord& record, const String& destination) {
    progress_.ShowWaiting();
    job_.follow_up(step, record, destination);
  }

  FileInstallJob& job_;
  FileInstallProgress none_;
  FileInstallProgress& progress_;
  Vector<String> folders_made_;  // lower-cased folders known to exist, sorted
};

}  // namespace

// A list added to the struct must be cleared here too, or entries from an earlier run would
// remain.
void FileInstallLists::Clear() {
  shortcuts.Clear();
  shared_files.Clear();
  com_servers.Clear();
  type_libraries.Clear();
  drivers.Clear();
  installed.Clear();
}

void InstallFiles(FileInstallJob& job) { Run(job).Go(); }

}  // namespace tess
