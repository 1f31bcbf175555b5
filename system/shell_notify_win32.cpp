/*
 * Sends the shell an update notice for one folder, passed as a wide path; an empty path sends
 * nothing.
 */
#include <windows.h>
// clang-format off
#include <shlobj.h>
// clang-format on

#include "core/wide_text.h"
#include "system/shell_notify.h"

namespace tess {

void NotifyFolderChanged(const String& folder) {
  if (folder.empty()) return;
  const std::wstring path = ToWideText(folder);
  SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW, path.c_str(), nullptr);
}

}  // namespace tess
