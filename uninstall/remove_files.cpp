// Step E: the product's files, and what follows them: the pending reboot-time
// operations that name a deleted file, and the conditional deletions of the removal.
#include "install/conditional_deletions.h"
#include "system/reboot_ops.h"
#include "uninstall/removal.h"
#include "uninstall/removal_guards.h"

namespace tess {
namespace {

bool IsKeptPackage(const Removal& r, const String& path) {
  const String lowered = path.Lowered();
  for (const String& kept : r.kept_packages) {
    if (kept == lowered) return true;
  }
  return false;
}

}  // namespace

void RemoveFiles(Removal& r) {
  const FolderGuard guard(r.facts);
  const Array<String>& lines = r.dat.body_lines;
  const int32_t count = lines.size();
  for (int32_t i = 0; i < count; ++i) {
    const String& line = lines[i];
    if (line.empty()) continue;
    if (line.StartsWith('~')) {
      r.folders.Add(line.Mid(1));
      continue;
    }
    r.ui.ShowFile(line);
    r.ui.SetProgress(11 + static_cast<int>(81.0 * i / count));
    // The system's own files are removed only through the shared-file counts.
    if (guard.IsProtectedFile(line)) {
      r.Refuse(line, "a file of the Windows folder or a relative path");
      continue;
    }
    if (!FileExists(r.fs, line)) continue;
    // A package whose removal failed is what the next run removes it with: it stays
    // listed with its line.
    if (IsKeptPackage(r, line)) {
      r.left.RecordUninstallPath(line, UninstallPathKind::kFile);
      continue;
    }
    if (DeleteFileWithOptions(r.fs, line, 0)) {
      r.deleted_files.Add(line.Lowered());
      continue;
    }
    r.report.Append(r.Message(58) + " " + line + "\r\n");
    r.left.RecordUninstallPath(line, UninstallPathKind::kFile);
  }
}

void RemoveDeletedFilesFromPending(Removal& r) {
  if (r.pending && !r.deleted_files.empty()) {
    PrunePendingOperations(r.fs, *r.pending, r.deleted_files, nullptr);
  }
}

void RunUninstallDeletions(Removal& r) {
  if (r.dat.deletions.empty()) return;
  DeletionServices services;
  services.fs = &r.fs;
  services.install_dir = r.install_dir;
  const FolderGuard guard(r.facts);
  services.may_delete = [&r, &guard](const String& path) {
    if (!guard.IsProtectedFile(path)) return true;
    r.Refuse(path, "a file of the Windows folder named by a conditional deletion");
    return false;
  };
  services.expand_path_variables = [&r](const String& text) {
    String expanded = text;
    ExpandPathVariables(expanded, r.facts, r.path_context);
    return expanded;
  };
  services.expand_environment = [&r](const String& text) {
    String expanded;
    return r.facts.ExpandEnvironment(text, &expanded) ? expanded : text;
  };
  RunFileDeletions(r.dat.deletions, false, services);
}

}  // namespace tess
