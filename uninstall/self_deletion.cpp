#include "uninstall/self_deletion.h"

#include "system/path.h"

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

String ComposeSelfDeletionBatch(const String& uninstaller, const String& install_dir,
                                const String& uninstall_subdir, const String& batch_folder) {
  const String target = BatchQuoted(uninstaller);
  String batch = "@echo off\r\nset tries=0\r\n:Repeat\r\n";
  batch += "del /f " + target + " >nul 2>nul\r\n";
  batch += "if not exist " + target + " goto Removed\r\n";
  batch +=
      String::Format("set /a tries+=1\r\nif %%tries%% geq %d goto Removed\r\n", kDeleteAttempts);
  batch += "ping -n 2 127.0.0.1 >nul\r\ngoto Repeat\r\n:Removed\r\n";
  // The uninstall-data folders, deepest first, then the installation directory; "rd"
  // removes only empty folders.
  String sub = uninstall_subdir;
  for (int32_t level = 0; level < kMaxFolderLevels && !sub.empty(); ++level) {
    batch += "rd " + BatchQuoted(JoinPath(install_dir, sub)) + " >nul 2>nul\r\n";
    const int32_t slash = sub.FindLastByte('\\');
    sub = slash < 0 ? String() : sub.Left(slash);
  }
  batch += "rd " + BatchQuoted(install_dir) + " >nul 2>nul\r\n";
  // The last line removes the batch with its folder; nothing is read after it.
  batch += "rd /s /q " + BatchQuoted(batch_folder) + " >nul 2>nul\r\n";
  return batch;
}

bool IsRegisteredUninstaller(const String& module_path, const String& registered_uninstaller) {
  if (registered_uninstaller.IsBlank() || module_path.IsBlank()) return false;
  return SamePathIgnoringCase(ToMarkedUtf8(module_path), ToMarkedUtf8(registered_uninstaller));
}

}  // namespace tess
