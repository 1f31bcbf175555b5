// An earlier installation of the product, as its Uninstall key records it, and what the
// run decides from it: whether it must be uninstalled first, which question confirms
// installing over it, whether its version is too old to upgrade directly. Reading goes
// through the registry and file seams; the decisions are pure functions.
#pragma once

#include "core/string.h"
#include "system/registry.h"

namespace tess {

class FileSystem;

// How the installed version relates to the package's; known only once the
// confirmation compared them.
enum class VersionRelation { kUndetermined, kSame, kUpgrade, kDowngrade };

struct PreviousInstallation {
  String location;
  String installed_version;
  String shared_files;  // "SharedFiles": the files it counted already
  String start_menu;    // "ProductStartMenu"
  // The location is not empty and an existing folder.
  bool exists = false;
};

// Reads the product's Uninstall key (under root: HKLM, or HKCU per user) under product_key: "InstallLocation",
// "DisplayVersion", "SharedFiles" and "ProductStartMenu" (missing ones read as empty);
// an empty location is then read from the value that fallback_value_path names.
PreviousInstallation ReadPreviousInstallation(RegistryBackend& registry, FileSystem& fs,
                                              const String& product_key,
                                              const String& fallback_value_path,
                                              RegistryRoot root = RegistryRoot::kLocalMachine);

// The text of the value a registry path names: a root ("HKLM", "\HKCU", ...), the key,
// and after the last backslash the value's name. Empty when any part is missing.
String ReadValueAtPath(RegistryBackend& registry, const String& value_path);

// The command that uninstalls the product: "QuietUninstallString", else
// "UninstallString"; empty when it has neither.
String RegisteredUninstallCommand(RegistryBackend& registry, const String& product_key,
                                  RegistryRoot root = RegistryRoot::kLocalMachine);

// An installed version below the minimum must be uninstalled first; an empty minimum
// means every installed version.
bool MustUninstallFirst(const String& installed_version, const String& minimum_version);

// The question before installing over an installation: message 3, or with
// compare_versions and both versions given 4 (same), 5 (older installed) or 6 (newer
// installed), with the relation that number stands for.
struct OverInstallQuestion {
  int message = 3;
  VersionRelation relation = VersionRelation::kUndetermined;
};
OverInstallQuestion QuestionForInstalledVersion(bool compare_versions,
                                                const String& installed_version,
                                                const String& package_version);

// The installed version is below the warn-below version (or that one is blank); never
// for a blank installed version.
bool InstalledVersionTooOld(const String& installed_version, const String& warn_below_version);

// A default directory text that names a registry value: "HKLM\\" or "HKCU\\", the key,
// and in its last component the value (read with ReadValueAtPath).
bool NamesRegistryDirectory(const String& text);

}  // namespace tess
