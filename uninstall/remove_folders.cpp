// Step F and the other folder removals: the product's empty folders, the start-menu
// folder, and the installation directory with its contents when the package asks.
//
// Every walk stops at a folder that may not be removed: a drive or share root, a shell
// folder of the system or of a user, and any folder that holds one. So a record naming
// a shortcut folder below the start menu removes that folder and never the start menu
// above it, however empty it is.
#include <algorithm>

#include "system/path.h"
#include "uninstall/removal.h"
#include "uninstall/removal_guards.h"

namespace tess {
namespace {

constexpr int32_t kMaxStartMenuLevels = 20;

void DeleteThumbnailCache(Removal& r, const String& folder) {
  const String thumbs = JoinPath(folder, "thumbs.db");
  if (FileExists(r.fs, thumbs)) {
    ClearFileAttributes(r.fs, thumbs, kAttrReadOnly | kAttrHidden | kAttrSystem);
    r.fs.RemoveFile(thumbs);
  }
}

// Removes the folder and then its empty parents, up to `levels` folders, stopping at the
// first one that cannot or may not be removed, or at `stop` (never removed).
void RemoveEmptyChain(Removal& r, String folder, const FolderGuard& guard, const String& stop,
                      int32_t levels, bool clean_thumbnails) {
  const String comparable_stop = ComparablePath(r.facts, stop);
  for (int32_t i = 0; i < levels && !folder.empty(); ++i) {
    if (!stop.empty() && ComparablePath(r.facts, folder) == comparable_stop) return;
    if (guard.IsProtectedFolder(folder)) {
      // Climbing up to a protected folder is the walk's normal end; naming one is not.
      if (i == 0) r.Refuse(folder, "a folder of the system or of a profile, or a root");
      return;
    }
    if (clean_thumbnails) DeleteThumbnailCache(r, folder);
    if (folder.length() <= 3 || r.fs.RemoveFolder(folder) != 0) return;
    String parent = ParentFolder(folder);
    if (SamePathIgnoringCase(parent, folder)) return;
    folder = parent;
  }
}

// Removes a tree depth first, except the file `keep`. A link or junction is removed
// itself; what it points to is never entered.
void RemoveTree(FileSystem& fs, const String& folder, const String& keep) {
  Vector<FileInfo> entries;
  if (fs.ListFolder(folder, &entries) != 0) return;
  for (const FileInfo& entry : entries) {
    const String path = JoinPath(folder, entry.name);
    const bool link = (entry.attributes & kAttrReparsePoint) != 0;
    if (entry.attributes & kAttrDirectory) {
      if (!link) RemoveTree(fs, path, keep);
      // Some systems keep a link to a folder as a file-like link.
      if (fs.RemoveFolder(path) != 0 && link) fs.RemoveFile(path);
    } else if (SamePathIgnoringCase(path, keep)) {
      continue;
    } else {
      if (entry.attributes & kAttrReadOnly) fs.SetAttributes(path, kAttrNormal);
      fs.RemoveFile(path);
    }
  }
}

}  // namespace

void RemoveFolders(Removal& r) {
  Array<String> folders = r.folders;
  std::stable_sort(folders.begin(), folders.end(),
                   [](const String& a, const String& b) { return a.length() > b.length(); });
  const FolderGuard guard(r.facts);
  for (const String& folder : folders) {
    r.ui.ShowFile(folder);
    RemoveEmptyChain(r, folder, guard, r.install_dir, 0x7FFFFFFF, true);
    // A folder that still holds a file that could not be removed stays listed, so that a
    // later run removes it with the file.
    if (!SamePathIgnoringCase(folder, r.install_dir) && FolderExists(r.fs, folder) &&
        !guard.IsProtectedFolder(folder)) {
      r.left.RecordUninstallPath(folder, UninstallPathKind::kFolder);
    }
  }
}

String StartMenuProgramsFolder(Removal& r) {
  PathVariables variables(r.facts, r.path_context);
  return r.shortcut_mode == 1 ? variables.SMProgramsAllDir() : variables.SMProgramsDir();
}

void RemoveStartMenuFolder(Removal& r) {
  const String name = r.key.ReadString("ProductStartMenu");
  // Without a folder name the walk would begin at the start menu itself.
  if (name.IsBlank()) return;
  const String programs = StartMenuProgramsFolder(r);
  if (programs.empty()) return;
  RemoveEmptyChain(r, JoinPath(programs, name), FolderGuard(r.facts), String(), kMaxStartMenuLevels,
                   false);
  r.ui.PacingDelay(600);
}

bool InstallDirTreeRemovable(Removal& r) {
  if (!r.Flag(10)) return false;
  // A directory that was there before the installation holds what others put there.
  if (r.install_dir_created == 0) return false;
  // Anything that failed before must stay listed, with the uninstaller, for a retry.
  if (!r.report.empty()) return false;
  PathVariables variables(r.facts, r.path_context);
  if (SamePathIgnoringCase(r.install_dir, variables.ProgramsDir()) ||
      SamePathIgnoringCase(r.install_dir, variables.WinDir())) {
    return false;
  }
  if (FolderGuard(r.facts).IsProtectedFolder(r.install_dir)) {
    r.Refuse(r.install_dir, "a folder of the system or of a profile, or a root");
    return false;
  }
  return true;
}

void RemoveInstallDirTree(Removal& r) {
  if (!InstallDirTreeRemovable(r)) return;
  // The running uninstaller is left to the self-deletion batch, which deletes it once
  // the run has ended.
  RemoveTree(r.fs, r.install_dir, r.registered_uninstaller);
  r.fs.RemoveFolder(r.install_dir);
}

}  // namespace tess
