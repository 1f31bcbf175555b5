// Step I: the package's registry items: keys with their trees, and values unless the
// item asks to keep them.
#include "install/uninstall_data_file_csv.h"
#include "uninstall/removal.h"
#include "uninstall/removal_guards.h"

namespace tess {
namespace {

int32_t CountBackslashes(const String& text) {
  int32_t n = 0;
  for (int32_t i = 0; i < text.length(); ++i) n += text[i] == '\\';
  return n;
}

void RemoveKeyItem(Removal& r, const String& path) {
  if (CountBackslashes(path) < 2) return;
  if (IsAllUsersPath(path)) {
    const String rest = path.Mid(static_cast<int32_t>(sizeof kAllUsersPrefix) - 1);
    if (IsRemovableProfileKey(rest)) DeleteKeyInProfiles(r.registry, rest, 0, r.ViewBits());
    return;
  }
  RegistryRoot root;
  String rest;
  if (!ParseRootName(path, &root, &rest) || !IsRemovableRegistryKey(root, rest)) return;
  DeleteKeyAt(r.registry, root, rest, 0, r.ViewBits());
}

void RemoveValueItem(Removal& r, const String& key_path, const String& name) {
  if (IsAllUsersPath(key_path)) {
    const String rest = key_path.Mid(static_cast<int32_t>(sizeof kAllUsersPrefix) - 1);
    DeleteValueInProfiles(r.registry, rest, name, 0, r.ViewBits());
    return;
  }
  RegistryKey key(r.registry);
  if (!key.OpenPath(key_path, kRegOpenExisting, kRightsReadWrite | r.ViewBits())) return;
  key.DeleteValue(name);
}

}  // namespace

void RemoveRegistryItems(Removal& r) {
  for (String line : r.dat.registry_items.Split('\n')) {
    line.Trim();
    if (line.empty()) continue;
    Array<String> fields = ReadCsvRecord(line, ',');
    if (fields.size() == 1) {
      String path = fields[0];
      path.Trim();
      RemoveKeyItem(r, path);
    } else if (fields.size() == 6 && !fields[5].Equals("1")) {
      RemoveValueItem(r, fields[0], fields[1]);
    }
  }
}

}  // namespace tess
