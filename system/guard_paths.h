// The one form of a path or a registry key that guards compare.
//
// A record, a package or a project may spell one folder in many ways: "\\?\C:\x",
// "\??\C:\x", "C:/x", "C:\a\..\x", "C:\x\\", "c:\X", a short 8.3 name, or a name of
// the other file-system view. Every guard first turns a path into its comparable form
// and compares only those, so that no spelling slips past a rule written for another.
#pragma once

#include "core/containers.h"
#include "core/string.h"
#include "system/path_variables.h"
#include "system/registry.h"

namespace tess {

// The comparable form of an absolute path: UTF-8 without the "|" marker, the "\\?\",
// "\??\" and "\\.\" prefixes gone ("\\?\UNC\s\x" is "\\s\x"), forward slashes made
// backslashes, empty and "." components dropped, ".." taken back (never above the
// root), each component without the trailing dots and blanks that Windows ignores and
// without an alternate stream (":name"), no trailing separator, ASCII letters in lower
// case. The root is "c:" for a drive and "\\server\share" for a share. Empty for a
// relative, empty or rootless path.
String ComparablePath(const String& path);

// The same, with short 8.3 names expanded through the system (the longest part of the
// path that exists) and the 64-bit system folder's alias ("Sysnative" below the Windows
// folder) named as "System32".
String ComparablePath(SystemFacts& facts, const String& path);

// Whether the comparable path `path` is `folder` or lies below it.
bool PathIsWithin(const String& path, const String& folder);
// Whether a comparable path is a root ("c:", "\\server\share").
bool IsRootPath(const String& path);

// Where a registry key lies once the roots' aliases are resolved: HKCR below
// "Software\Classes", a profile's key of HKEY_USERS (also "<sid>_Classes") as a user's
// hive, HKCC below "SYSTEM". Components hold the names below the hive without the
// 32-bit view's "Wow6432Node" (after "Software" and after "Software\Classes").
struct ComparableKey {
  enum class Hive : uint8_t { kMachine, kUser, kClasses, kNone };
  Hive hive = Hive::kNone;
  Array<String> parts;
  // A "." or ".." component, or a root that cannot be resolved: no guard may take it
  // for another key.
  bool suspicious = false;
};
// `path` is below `root` without a root prefix; separators repeated or at either end,
// and blanks around names, do not count.
ComparableKey ComparableKeyOf(RegistryRoot root, const String& path);

}  // namespace tess
