#include "install/previous_installation.h"

#include "install/product_registration.h"
#include "package/version_compare.h"
#include "system/file_layer.h"

namespace tess {
namespace {

String ReadValue(RegistryBackend& registry, RegistryRoot root, const String& key_path,
                 const String& name) {
  RegistryKey key(registry);
  if (key.Open(root, key_path, kRegOpenExisting, kRightsRead) == kRegOpenFailed) return String();
  return key.ReadString(name);
}

String UninstallKeyOf(const String& product_key) {
  return String(kUninstallKeyPath) + "\\" + product_key;
}

}  // namespace

PreviousInstallation ReadPreviousInstallation(RegistryBackend& registry, FileSystem& fs,
                                              const String& product_key,
                                              const String& fallback_value_path,
                                              RegistryRoot root) {
  PreviousInstallation previous;
  RegistryKey key(registry);
  if (!product_key.empty() && key.Open(root, UninstallKeyOf(product_key), kRegOpenExisting, kRightsRead) != kRegOpenFailed) {
    previous.location = key.ReadString("InstallLocation");
    previous.installed_version = key.ReadString("DisplayVersion");
    previous.shared_files = key.ReadString("SharedFiles");
    previous.start_menu = key.ReadString("ProductStartMenu");
    key.Close();
  }
  if (previous.location.empty()) previous.location = ReadValueAtPath(registry, fallback_value_path);
  previous.exists = !previous.location.empty() && FolderExists(fs, previous.location);
  return previous;
}

String ReadValueAtPath(RegistryBackend& registry, const String& value_path) {
  RegistryRoot root;
  String rest;
  if (!ParseRootName(value_path, &root, &rest)) return String();
  // For "Software\X\Dir" the key is "Software\X" and the value "Dir"; without a backslash there is
  // no key to open.
  const int32_t slash = rest.FindLastByte('\\');
  if (slash < 0) return String();
  return ReadValue(registry, root, rest.Left(slash), rest.Mid(slash + 1));
}

String RegisteredUninstallCommand(RegistryBackend& registry, const String& product_key,
                                  RegistryRoot root) {
  RegistryKey key(registry);
  if (key.Open(root, UninstallKeyOf(product_key), kRegOpenExisting,
               kRightsRead) == kRegOpenFailed) {
    return String();
  }
  String command = key.ReadString("QuietUninstallString");
  if (command.empty()) command = key.ReadString("UninstallString");
  return command;
}

bool MustUninstallFirst(const String& installed_version, const String& minimum_version) {
  // An installed version equal to the minimum compares as 0 and may stay.
  return minimum_version.empty() ||
         VersionCompare(installed_version.c_str(), minimum_version.c_str()) < 0;
}

OverInstallQuestion QuestionForInstalledVersion(bool compare_versions,
                                                const String& installed_version,
                                                const String& package_version) {
  OverInstallQuestion question;
  // With either version blank there is nothing to compare, so the default question stands and the
  // relation remains undetermined.
  if (!compare_versions || installed_version.IsBlank() || package_version.IsBlank()) {
    return question;
  }
  const int order = VersionCompare(installed_version.c_str(), package_version.c_str());
  if (order == 0) return {4, VersionRelation::kSame};
  if (order < 0) return {5, VersionRelation::kUpgrade};
  return {6, VersionRelation::kDowngrade};
}

bool InstalledVersionTooOld(const String& installed_version, const String& warn_below_version) {
  // This test comes first, because a blank warn-below version would otherwise give true for an
  // unknown installed version too.
  if (installed_version.IsBlank()) return false;
  return warn_below_version.IsBlank() ||
         VersionCompare(installed_version.c_str(), warn_below_version.c_str()) < 0;
}

bool NamesRegistryDirectory(const String& text) {
  return text.StartsWith("HKLM\\") || text.StartsWith("HKCU\\");
}

}  // namespace tess
