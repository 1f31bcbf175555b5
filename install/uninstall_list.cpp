#include "install/uninstall_list.h"

#include "core/fatal.h"

namespace tess {

namespace {

// The longest path that is still a drive root ("C:\") or shorter.
constexpr int32_t kRootPathLength = 3;

}  // namespace

bool UninstallList::RecordUninstallPath(const String& path, UninstallPathKind kind) {
  if (kind != UninstallPathKind::kFile && kind != UninstallPathKind::kFolder) {
    Assert("Dud", __LINE__);
  }
  if (path.length() <= kRootPathLength) return false;
  if (kind == UninstallPathKind::kFolder) {
    if (!recorded_folders_.insert(path.Uppered()).second) return false;
    text_.Append('~');
  }
  text_.Append(path);
  text_.Append("\r\n");
  return true;
}

void UninstallList::Clear() {
  text_.Clear();
  recorded_folders_.clear();
}

}  // namespace tess
