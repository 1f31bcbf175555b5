#include "install/file_associations.h"

#include "install/uninstall_data_file.h"

namespace tess {
namespace {

// The value that marks a type key as made by this product's installation.
String CreationMarkName(const String& backup_name) {
  String name = backup_name;
  name.RemoveSuffix(" Backup");
  return name + " Created";
}

// Puts a non-blank backup back as the open key's default value and deletes the backup.
// True when there was one.
bool RestoreBackup(RegistryKey& key, const String& backup_name) {
  const String backup = key.ReadString(backup_name);
  if (backup.IsBlank()) return false;
  key.WriteString("", backup);
  key.DeleteValue(backup_name);
  return true;
}

// True when the open key holds no subkeys and no value but its default one.
bool OnlyDefaultLeft(RegistryKey& key) {
  if (key.HasSubkeys()) return false;
  for (const String& name : key.ValueNames()) {
    if (!name.empty()) return false;
  }
  return true;
}

// Deletes the open key's subkey `name` when only its default value is left.
bool DeleteIfOnlyDefault(RegistryKey& parent, const String& name) {
  if (parent.OpenSubkey(name, kRegOpenExisting, kRightsReadWrite) == kRegOpenFailed) return false;
  const bool remove = OnlyDefaultLeft(parent);
  parent.Close();
  return remove && parent.DeleteKey(name) == kRegDeleted;
}

// Restores the subkey's backup; without one the subkey (our own) is deleted when nothing
// else lives in it. True when the subkey is gone afterwards.
bool RestoreOrDelete(RegistryKey& parent, const String& name, const String& backup_name) {
  if (parent.OpenSubkey(name, kRegOpenExisting, kRightsReadWrite) == kRegOpenFailed) return true;
  const bool restored = RestoreBackup(parent, backup_name);
  parent.Close();
  return !restored && DeleteIfOnlyDefault(parent, name);
}

bool KeyExists(RegistryBackend& registry, const String& path) {
  RegistryKey key(registry);
  return key.Open(RegistryRoot::kClassesRoot, path, kRegOpenExisting, kRightsRead) !=
         kRegOpenFailed;
}

// The extension key loses a default value that names the removed type, and goes when
// nothing is left in it.
void ReleaseExtension(RegistryBackend& registry, const String& extension, const String& type) {
  RegistryKey ext(registry);
  if (ext.Open(RegistryRoot::kClassesRoot, extension, kRegOpenExisting, kRightsReadWrite) ==
      kRegOpenFailed) {
    return;
  }
  if (ext.ReadString("").EqualsNoCase(type.c_str())) ext.DeleteValue("");
  const bool empty = ext.IsEmpty();
  ext.CloseAll();
  if (empty) DeleteKeyAt(registry, RegistryRoot::kClassesRoot, extension, kRegDeleteOnlyIfEmpty, 0);
}

}  // namespace

void RemoveFileAssociation(RegistryBackend& registry, const String& extension, const String& type,
                           const String& verb, const String& backup_name) {
  if (extension.empty() || type.empty()) return;
  // A type key below the classes root's shared top-level keys is never touched.
  if (type.Contains("\\") || type.StartsWith('.')) return;
  bool extension_restored = false;
  {
    RegistryKey ext(registry);
    if (ext.Open(RegistryRoot::kClassesRoot, extension, kRegOpenExisting, kRightsReadWrite) !=
        kRegOpenFailed) {
      extension_restored = RestoreBackup(ext, backup_name);
    }
  }
  RegistryKey key(registry);
  if (key.Open(RegistryRoot::kClassesRoot, type, kRegOpenExisting, kRightsReadWrite) ==
      kRegOpenFailed) {
    return;
  }
  RestoreBackup(key, backup_name);
  RestoreOrDelete(key, "DefaultIcon", backup_name);
  if (key.OpenSubkey("shell", kRegOpenExisting, kRightsReadWrite) != kRegOpenFailed) {
    const bool shell_restored = RestoreBackup(key, backup_name);
    bool verb_gone = true;
    if (!verb.empty() &&
        key.OpenSubkey(verb, kRegOpenExisting, kRightsReadWrite) != kRegOpenFailed) {
      const bool verb_restored = RestoreBackup(key, backup_name);
      const bool command_gone = RestoreOrDelete(key, "command", backup_name);
      key.Close();
      verb_gone = !verb_restored && command_gone && DeleteIfOnlyDefault(key, verb);
    }
    // The default verb we set points nowhere once the verb is gone.
    if (!shell_restored && verb_gone && key.ReadString("").EqualsNoCase(verb.c_str())) {
      key.DeleteValue("");
    }
    key.Close();
    if (key.OpenSubkey("shell", kRegOpenExisting, kRightsReadWrite) != kRegOpenFailed) {
      const bool empty = key.IsEmpty();
      key.Close();
      if (empty) key.DeleteKey("shell", kRegDeleteOnlyIfEmpty);
    }
  }
  // Only a type key this product created goes, once nothing but its description and
  // the creation mark is left in it.
  const String mark = CreationMarkName(backup_name);
  if (!key.ValueExists(mark) || key.HasSubkeys()) return;
  for (const String& name : key.ValueNames()) {
    if (!name.empty() && name != mark) return;
  }
  key.CloseAll();
  if (DeleteKeyAt(registry, RegistryRoot::kClassesRoot, type, 0, 0) != kRegDeleted) return;
  if (!extension_restored) ReleaseExtension(registry, extension, type);
}

namespace {

// Writes `value` as the open key's default value, keeping a differing, non-blank
// earlier value under the backup name first. True when the write succeeded.
bool ReplaceDefault(RegistryKey& key, const String& backup_name, const String& value) {
  const String current = key.ReadString("");
  if (!current.IsBlank() && current != value) key.WriteString(backup_name, current);
  return key.WriteString("", value);
}

}  // namespace

String AssociationBackupName(const String& display_name) {
  String name;
  for (int32_t i = 0; i < display_name.length(); ++i) {
    const char c = display_name[i];
    if (c != '\\' && c != '\r' && c != '\n' && c != '\t') name.Append(c);
  }
  return name + " Backup";
}

Array<String> MakeFileAssociations(AssociationJob& job, const Array<FileAssociation>& list) {
  Array<String> lines;
  for (const FileAssociation& a : list) {
    if (a.extension.empty()) continue;
    if (!a.language.empty() && !a.language.EqualsNoCase(job.language.c_str())) continue;
    String type = a.type_name;
    bool existing_type = type.empty() || type.StartsWith('!');
    String extension = a.extension;
    extension.PrependUnless('.');

    RegistryKey ext(job.registry);
    const uint32_t open = type.empty() ? uint32_t{kRegOpenExisting} : 0u;
    if (ext.Open(RegistryRoot::kClassesRoot, extension, open, kRightsReadWrite) != kRegOpenFailed) {
      if (existing_type) {
        const String registered = ext.ReadString("");
        if (!registered.empty()) {
          type = registered;
        } else if (type.StartsWith('!')) {
          type = type.Mid(1);
          existing_type = false;
        } else {
          job.errors.Append(
              String::Format("Association failed/no label:  \"%s\".\r\n\r\n", extension.c_str()));
          continue;
        }
      }
      if (!existing_type) ReplaceDefault(ext, job.backup_name, type);
      ext.CloseAll();
    } else if (existing_type) {
      job.errors.Append(String::Format("Association failed/key inaccessible:  \"%s\".\r\n\r\n",
                                       extension.c_str()));
      continue;
    }

    bool made = false;
    RegistryKey key(job.registry);
    const int opened = key.Open(RegistryRoot::kClassesRoot, type, 0, kRightsReadWrite);
    if (opened != kRegOpenFailed) {
      if (opened == kRegOpenedCreated) key.WriteString(CreationMarkName(job.backup_name), "1");
      if (!existing_type && !a.description.IsBlank()) {
        ReplaceDefault(key, job.backup_name, a.description);
      }
      if (!a.icon.IsBlank() && key.OpenSubkey("DefaultIcon", 0, kRightsReadWrite)) {
        String icon = a.icon;
        if (job.expand) job.expand(icon);
        ReplaceDefault(key, job.backup_name, icon);
        key.Close();
      }
      if (key.OpenSubkey("shell", 0, kRightsReadWrite)) {
        if (a.flags & 1) ReplaceDefault(key, job.backup_name, a.verb);
        if (key.OpenSubkey(a.verb, 0, kRightsReadWrite)) {
          ReplaceDefault(key, job.backup_name, a.verb_text);
          if (key.OpenSubkey("command", 0, kRightsReadWrite)) {
            String command = a.command;
            if (job.expand) job.expand(command);
            made = ReplaceDefault(key, job.backup_name, command);
          }
        }
      }
      key.CloseAll();
    }
    lines.Add(FormatAssociationLine(extension, type, a.verb));
    if (!made) {
      job.errors.Append(
          String::Format("Failed to associate file type:  \"%s\".\r\n\r\n", extension.c_str()));
    }
  }
  return lines;
}

void RemoveFileAssociations(RegistryBackend& registry, const Array<String>& lines,
                            const String& backup_name) {
  struct Parts {
    String extension, type, verb;
  };
  Array<Parts> list;
  for (const String& line : lines) {
    const int32_t first = line.Find(kAssociationSeparator);
    if (first < 0) continue;
    const int32_t second = line.Find(kAssociationSeparator, first + 3, 0u);
    if (second < 0) continue;
    list.Add({line.Left(first), line.Mid(first + 3, second - first - 3), line.Mid(second + 3)});
  }
  // Undone in the reverse order of making: a later association of the same type kept
  // what an earlier one wrote as its backup.
  for (int32_t i = list.size() - 1; i >= 0; --i) {
    RemoveFileAssociation(registry, list[i].extension, list[i].type, list[i].verb, backup_name);
  }
  // A type shared by several extensions goes with the last of them; the extensions done
  // before it still name it.
  for (const Parts& parts : list) {
    if (parts.type.empty() || parts.type.Contains("\\") || parts.type.StartsWith('.')) continue;
    if (!KeyExists(registry, parts.type)) ReleaseExtension(registry, parts.extension, parts.type);
  }
}

}  // namespace tess
