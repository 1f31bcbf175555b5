// Step A: file associations. Where the installation saved an earlier default value
// under "<display name> Backup", that value comes back; keys the product made are
// deleted once nothing is left in them.
#include "uninstall/removal.h"

namespace tess {
namespace {

String BackupValueName(const String& display_name) {
  String name = display_name + " Backup";
  name.RemoveOccurrences("\\");
  name.RemoveOccurrences("\r");
  name.RemoveOccurrences("\n");
  name.RemoveOccurrences("\t");
  return name;
}

// Writes a non-blank backup back as the key's default value; true when it did.
bool RestoreBackup(RegistryKey& key, const String& backup_name) {
  const String backup = key.ReadString(backup_name);
  if (backup.IsBlank()) return false;
  key.WriteString(String(), backup);
  key.DeleteValue(backup_name);
  return true;
}

void RemoveAssociation(Removal& r, const FileAssociation& a, const String& backup_name) {
  RegistryKey classes(r.registry);
  if (!classes.Open(RegistryRoot::kClassesRoot, String(), kRegOpenExisting, kRightsFull)) return;
  bool delete_extension = true;
  if (classes.OpenSubkey(a.extension, kRegOpenExisting, kRightsFull)) {
    if (RestoreBackup(classes, backup_name)) delete_extension = false;
    classes.Close();
  }
  if (!classes.OpenSubkey(a.type_name, kRegOpenExisting, kRightsFull)) return;
  RestoreBackup(classes, backup_name);
  if (classes.OpenSubkey("DefaultIcon", kRegOpenExisting, kRightsFull)) {
    RestoreBackup(classes, backup_name);
    classes.Close();
  }
  if (classes.OpenSubkey("shell", kRegOpenExisting, kRightsFull)) {
    RestoreBackup(classes, backup_name);
    bool restored = false;
    if (classes.OpenSubkey(a.verb + "\\command", kRegOpenExisting, kRightsFull)) {
      restored = RestoreBackup(classes, backup_name);
      classes.Close();
    }
    if (!restored) classes.DeleteKey(a.verb);
    const bool shell_empty = !classes.HasSubkeys();
    classes.Close();
    if (shell_empty) classes.DeleteKey("shell");
  }
  const bool type_empty = !classes.HasSubkeys();
  classes.Close();
  if (type_empty) {
    classes.DeleteKey(a.type_name);
    if (delete_extension) classes.DeleteKey(a.extension);
  }
}

}  // namespace

void RemoveAssociations(Removal& r) {
  const String backup_name = BackupValueName(r.display_name);
  for (const FileAssociation& association : r.dat.associations) {
    if (association.extension.empty() || association.type_name.empty()) continue;
    RemoveAssociation(r, association, backup_name);
  }
}

}  // namespace tess
