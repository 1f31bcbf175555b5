/*
 * Decides whether a registry key or a folder may be deleted, from the shape of its path. Registry
 * paths are split into components and must reach a depth that depends on their leading names.
 * Folders are compared with the list that ShellFoldersOf collects and the caller hands to
 * IsProtectedFolder. The two answers point opposite ways: true permits a key but forbids a folder.
 */
#include "uninstall/removal_guards.h"

#include "system/path.h"

namespace tess {
namespace {

// The non-empty components of a path, in order.
Array<String> Components(const String& path) {
  Array<String> parts;
  for (const String& part : path.Split('\\')) {
    String trimmed = part;
    trimmed.Trim();
    if (!trimmed.empty()) parts.Add(trimmed);
  }
  return parts;
}

// An index past the end gives false, so callers may test a component before checking the size.
bool Is(const Array<String>& parts, int32_t index, const char* name) {
  return index < parts.size() && parts[index].EqualsNoCase(name);
}

// Rules for a hive with a Software branch (the machine's and a user's).
bool SoftwareHiveKeyRemovable(Array<String> parts) {
  // The 32-bit view of Software is the same tree for these rules.
  if (Is(parts, 0, "Software") && Is(parts, 1, "Wow6432Node")) parts.RemoveAt(1);
  // Counted after Wow6432Node is taken out: Software\Wow6432Node\Classes\X counts as three and is
  // refused below, just like Software\Classes\X.
  const int32_t n = parts.size();
  if (n < 2) return false;
  if (Is(parts, 0, "Software")) {
    if (Is(parts, 1, "Classes")) return n >= 4;
    if (Is(parts, 1, "Microsoft")) return n >= 6;
    return true;
  }
  // SYSTEM\CurrentControlSet\Services has three parts and is refused; one key deeper has four and
  // passes.
  if (Is(parts, 0, "SYSTEM")) return n >= 4;
  return true;
}

}  // namespace

bool IsRemovableRegistryKey(RegistryRoot root, const String& path) {
  Array<String> parts = Components(path);
  switch (root) {
    case RegistryRoot::kLocalMachine:
    case RegistryRoot::kCurrentUser:
      return SoftwareHiveKeyRemovable(parts);
    case RegistryRoot::kUsers:
      // The first component names the profile. It is removed before the common rules apply, so a
      // vendor key needs three parts here: profile, Software, vendor.
      if (parts.size() < 2) return false;
      parts.RemoveAt(0);
      return SoftwareHiveKeyRemovable(parts);
    case RegistryRoot::kClassesRoot:
      return parts.size() >= 2;
    case RegistryRoot::kCurrentConfig:
    case RegistryRoot::kDynData:
      return parts.size() >= 2;
  }
  return false;
}

bool IsRemovableProfileKey(const String& path) {
  return SoftwareHiveKeyRemovable(Components(path));
}

Vector<String> ShellFoldersOf(SystemFacts& facts) {
  static const int kFolders[] = {
      kCsidlPrograms,
      kCsidlPersonal,
      kCsidlFavorites,
      kCsidlStartup,
      kCsidlStartMenu,
      kCsidlDesktopDirectory,
      kCsidlFonts,
      kCsidlCommonStartMenu,
      kCsidlCommonPrograms,
      kCsidlCommonStartup,
      kCsidlCommonDesktopDirectory,
      kCsidlAppData,
      kCsidlCommonFavorites,
      kCsidlCommonAppData,
      kCsidlProgramFiles,
      kCsidlProgramFilesCommon,
      kCsidlCommonDocuments,
      28,  // local AppData
      40,  // the user's profile
  };
  Vector<String> folders;
  auto add = [&folders](const String& folder) {
    if (!folder.IsBlank()) folders.Add(folder);
  };
  for (int csidl : kFolders) add(facts.ShellFolder(csidl));
  add(facts.WindowsDirectory());
  add(facts.SystemDirectory());
  add(facts.TempPath());
  static const char* const kVariables[] = {"%USERPROFILE%",        "%ProgramFiles%",
                                           "%ProgramFiles(x86)%",  "%ProgramW6432%",
                                           "%CommonProgramFiles%", "%CommonProgramFiles(x86)%",
                                           "%CommonProgramW6432%", "%ProgramData%",
                                           "%SystemRoot%",         "%PUBLIC%"};
  for (const char* variable : kVariables) {
    String value;
    // A percent sign left in the value is taken as a variable that did not expand, and the value
    // is not added.
    if (facts.ExpandEnvironment(variable, &value) && !value.Contains("%")) add(value);
  }
  return folders;
}

bool IsProtectedFolder(const String& folder, const Vector<String>& shell_folders) {
  String path = WithoutMarker(folder);
  path.Trim();
  while (path.length() > 0 && path.EndsWith('\\')) path.Truncate(path.length() - 1);
  // A path that is not absolute cannot be compared with the list, so it counts as protected.
  if (!IsAbsolutePath(path)) return true;
  if (path.StartsWith("\\\\")) {
    // \\server\share and \\?\C: are roots.
    if (Components(path).size() <= 2) return true;
  } else if (path.length() <= 2) {
    return true;
  }
  const String lowered = path.Lowered() + "\\";
  for (const String& shell : shell_folders) {
    String other = WithoutMarker(shell);
    other.Trim();
    while (other.length() > 0 && other.EndsWith('\\')) other.Truncate(other.length() - 1);
    if (other.empty()) continue;
    const String other_lowered = other.Lowered() + "\\";
    // Equal, or the folder holds the shell folder.
    if (other_lowered.StartsWith(lowered.c_str())) return true;
  }
  return false;
}

}  // namespace tess
