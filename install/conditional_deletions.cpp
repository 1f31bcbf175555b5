// The doing half of conditional deletions: finding the files and deleting them.
#include "install/conditional_deletions.h"

#include <algorithm>
#include <set>

#include "core/fatal.h"
#include "core/system_error.h"
#include "install/error_report.h"
#include "install/install_log.h"
#include "system/path.h"
#include "system/reboot_ops.h"

namespace tess {

namespace {

// Junctions and symbolic links to folders: a search never follows them, so a deletion
// cannot walk out of the folder it names or around in a loop.
constexpr uint32_t kAttrReparsePoint = 0x400;

// Collects matches from several searches into one list. The set of seen paths lives as long as the
// collector, so "a1.bak", matched by both "*.bak" and "a*.bak", is listed once.
class TargetCollector {
 public:
  TargetCollector(FileSystem& fs, Array<String>& targets) : fs_(fs), targets_(targets) {}

  void Search(const String& folder, const String& pattern, bool recursive) {
    Vector<FileInfo> entries;
    // A folder that is missing or cannot be listed simply adds nothing; the other folders are
    // still searched.
    if (fs_.ListFolder(folder, &entries) != syserr::kSuccess) return;
    // Listings come in no particular order; sorting makes runs and logs repeatable.
    std::vector<const FileInfo*> sorted;
    // The pointers refer into entries, which must stay unchanged while they are in use. Each level
    // of the recursion has its own pair of lists.
    for (const FileInfo& entry : entries) sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(),
              [](const FileInfo* a, const FileInfo* b) { return a->name < b->name; });
    for (const FileInfo* entry : sorted) {
      if ((entry->attributes & kAttrDirectory) != 0) continue;
      if (DeletionNameMatches(entry->name, pattern)) Add(JoinPath(folder, entry->name));
    }
    if (!recursive) return;
    // Sub-folders come in a second pass, so a folder's own matches are listed before those further
    // down.
    for (const FileInfo* entry : sorted) {
      if ((entry->attributes & kAttrDirectory) == 0) continue;
      if ((entry->attributes & kAttrReparsePoint) != 0) continue;
      Search(JoinPath(folder, entry->name), pattern, true);
    }
  }

 private:
  void Add(const String& path) {
    // The lowered path serves only as the key; the target keeps the spelling that was found.
    if (seen_.insert(path.Lowered()).second) targets_.Add(path);
  }

  FileSystem& fs_;
  Array<String>& targets_;
  std::set<String> seen_;
};

String SplitLinesText(const String& pattern) {
  String text = pattern;
  // CR LF pairs go first so that each counts as one line break; the second step then handles a
  // lone CR.
  text.ReplaceAll("\r\n", "\n");
  text.ReplaceAll("\r", "\n");
  return text;
}

}  // namespace

Array<String> FindDeletionTargets(FileSystem& fs, const String& deletion_pattern,
                                  const String& install_dir,
                                  const ExpandEnvironmentFn& expand_environment) {
  Array<String> targets;
  TargetCollector collector(fs, targets);
  for (String line : SplitLinesText(deletion_pattern).Split('\n')) {
    line.Trim();
    if (line.empty()) continue;
    // Expanded before parsing, because a variable may supply the folder part. The result is used
    // for this search only and is not stored in the record.
    if (expand_environment) line = expand_environment(line);
    const DeletionLine parsed = ParseDeletionLine(line, install_dir);
    for (const String& name : parsed.names) {
      // A name may carry a sub-path of its own ("sub\*.bak"): search where it points.
      const String full = JoinPath(parsed.folder, name);
      const String folder = ParentFolder(full);
      const String name_pattern = FileNamePart(full);
      // Without both a folder and a name there is nothing to search for.
      if (folder.empty() || name_pattern.empty()) continue;
      collector.Search(folder, name_pattern, parsed.recursive);
    }
  }
  return targets;
}

DeletionOutcome RunFileDeletions(Array<FileDeletion>& records, bool installation,
                                 const DeletionServices& services) {
  DeletionOutcome outcome;
  FileSystem& fs = *services.fs;
  const uint8_t mask = installation ? kDeletionAtInstall : kDeletionAtUninstall;
  InstallLog* log = installation ? services.log : nullptr;

  for (int32_t r = 0; r < records.Count();) {
    FileDeletion& record = records[r];
    if (services.expand_path_variables) {
      record.pattern = services.expand_path_variables(record.pattern);
    }
    bool done = false;
    if ((record.flags & mask) != 0) {
      const Array<String> targets = FindDeletionTargets(fs, record.pattern, services.install_dir,
                                                        services.expand_environment);
      for (const String& path : targets) {
        FileInfo info;
        if (fs.GetInfo(path, &info) != syserr::kSuccess) continue;
        const ConditionResult condition =
            EvaluateDeletionCondition(record.condition, record.value, info.size, info.last_write);
        if (condition == ConditionResult::kInvalidDate) ReportCorrupt(kCorruptDeletionDate);
        if (condition == ConditionResult::kKeep) continue;
        if (services.may_delete && !services.may_delete(path)) continue;

        outcome.attempted = true;
        ClearFileAttributes(fs, path, kAttrReadOnly | kAttrHidden | kAttrSystem);
        const uint32_t error = fs.RemoveFile(path);
        if (error == syserr::kSuccess) {
          if (log) log->AppendFormat("Deleted file: %s\r\n", path.c_str());
          if (!installation) done = true;
          continue;
        }
        const String error_text = SystemErrorText(error);
        if ((record.flags & kDeletionRebootFallback) == 0) {
          if (log) {
            log->AppendFormat("Failed to delete file '%s': %s\r\n", path.c_str(),
                              error_text.c_str());
          }
          continue;
        }
        if (log) {
          log->AppendFormat("File '%s' will be deleted after rebooting: %s\r\n", path.c_str(),
                            error_text.c_str());
        }
        if (DeleteFileWithOptions(fs, path, kDeleteAtReboot)) {
          outcome.reboot_required = true;
          if (!installation) done = true;
        } else if (installation && services.report) {
          const String register_error = SystemErrorText(fs.LastError());
          services.report->Append(String::Format("Failed to register '%s' for deletion: %s\r\n",
                                                 path.c_str(), register_error.c_str()));
        }
      }
    }
    if (!installation && done) {
      records.RemoveAt(r);
    } else {
      ++r;
    }
  }
  if (installation && outcome.attempted && log) log->AppendText("\r\n");
  return outcome;
}

}  // namespace tess
