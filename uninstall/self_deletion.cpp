#include "uninstall/self_deletion.h"

#include "system/path.h"
#include "uninstall/longest_first.h"
#include "uninstall/removal_guards.h"

namespace tess {
namespace {

constexpr int32_t kMaxFolderLevels = 50;
constexpr int32_t kDeleteAttempts = 30;

}  // namespace

String BatchQuoted(const String& path) {
  String text = path;
  text.ReplaceAll("%", "%%");
  return "\"" + text + "\"";
}

Array<String> FoldersAfterUninstaller(const String& install_dir, const String& uninstall_subdir,
                                      const Array<String>& created_folders,
                                      const Vector<String>& shell_folders) {
  Array<String> folders;
  auto add = [&](const String& folder) {
    if (!IsProtectedFolder(folder, shell_folders)) folders.Add(folder);
  };
  String sub = uninstall_subdir;
  for (int32_t level = 0; level < kMaxFolderLevels && !sub.empty(); ++level) {
    add(JoinPath(install_dir, sub));
    const int32_t slash = sub.FindLastByte('\\');
    sub = slash < 0 ? String() : sub.Left(slash);
  }
  add(install_dir);
  Array<String> created = created_folders;
  SortLongestFirst(created);
  for (const String& folder : created) {
    bool listed = false;
    for (const String& other : folders) listed = listed || SamePathIgnoringCase(other, folder);
    if (!listed) add(folder);
  }
  return folders;
}

String ComposeSelfDeletionBatch(const String& uninstaller, const Array<String>& folders,
                                const String& batch_folder) {
  const String target = BatchQuoted(uninstaller);
  String batch = "@echo off\r\nset tries=0\r\n:Repeat\r\n";
  batch += "del /f " + target + " >nul 2>nul\r\n";
  batch += "if not exist " + target + " goto Removed\r\n";
  batch +=
      String::Format("set /a tries+=1\r\nif %%tries%% geq %d goto Removed\r\n", kDeleteAttempts);
  batch += "ping -n 2 127.0.0.1 >nul\r\ngoto Repeat\r\n:Removed\r\n";
  // "rd" removes only empty folders.
  for (const String& folder : folders) {
    batch += "rd " + BatchQuoted(folder) + " >nul 2>nul\r\n";
  }
  // One line, read whole before it runs: the batch moves beside its folder, the empty
  // folder goes, then the moved batch. An interpreter that reads the batch by name finds
  // nothing more to read; one that holds it open lets it go when it exits.
  const String moved = batch_folder + ".bat";
  batch += "move /y " + BatchQuoted(JoinPath(batch_folder, "delunins.bat")) + " " +
           BatchQuoted(moved) + " >nul 2>nul & rd " + BatchQuoted(batch_folder) +
           " >nul 2>nul & del /f " + BatchQuoted(moved) + " >nul 2>nul\r\n";
  return batch;
}

bool IsRegisteredUninstaller(const String& module_path, const String& registered_uninstaller) {
  if (registered_uninstaller.IsBlank() || module_path.IsBlank()) return false;
  return SamePathIgnoringCase(ToMarkedUtf8(module_path), ToMarkedUtf8(registered_uninstaller));
}

bool RemoveUninstallerNow(FileSystem& fs, const String& uninstaller, const Array<String>& folders) {
  if (uninstaller.IsBlank() || !FileExists(fs, uninstaller)) return true;
  ClearFileAttributes(fs, uninstaller, kAttrReadOnly);
  if (fs.RemoveFile(uninstaller) != 0) return false;
  for (const String& folder : folders) fs.RemoveFolder(folder);
  return true;
}

}  // namespace tess
