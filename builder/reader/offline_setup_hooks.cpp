#include "builder/reader/offline_setup_hooks.h"

#include "system/path_variables.h"

namespace tess::builder {
namespace {

// The variables whose value is not a folder: a path that begins with one is relative.
constexpr const char* kNotFolders[] = {"%Bits%",       "%InstallerDrive%", "%InstallerFilename%",
                                       "%OldVersion%", "%ProductName%",    "%Version%"};

bool BeginsWithFolderVariable(const String& path) {
  for (const char* name : kPathVariableNames) {
    if (!path.StartsWithNoCase(name)) continue;
    for (const char* other : kNotFolders)
      if (String(name).EqualsNoCase(other)) return false;
    return true;
  }
  return false;
}

}  // namespace

String OfflineSetupHooks::ResolvePath(const String& path, const String& base) {
  if (path.length() >= 2 && (path[1] == ':' || (path[0] == '\\' && path[1] == '\\'))) return path;
  if (BeginsWithFolderVariable(path)) return path;
  return base.EndsWith('\\') ? base + path : base + "\\" + path;
}

}  // namespace tess::builder
