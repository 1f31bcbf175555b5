#include "install/file_associations.h"

#include "install/uninstall_data_file.h"

namespace tess {
namespace {

// The registry paths one run has dealt with; few, so a list will do.
class PathList {
 public:
  bool Contains(const String& path) const {
    for (const String& p : paths_) {
      if (p.EqualsNoCase(path.c_str())) return true;
    }
    return false;
  }
  // False when the path was already there.
  bool Add(const String& path) {
    if (Contains(path)) return false;
    paths_.Add(path);
    return true;
  }

 private:
  Array<String> paths_;
};

// The value that marks a type key as made by this product's installation.
String CreationMarkName(const String& backup_name) {
  String name = backup_name;
  name.RemoveSuffix(" Backup");
  return name + " Created";
}

// One removal of a product's associations. Several lines may name the same key, and
// only the first of them (in the order of undoing) finds its backup.
struct AssociationRemoval {
  AssociationRemoval(RegistryBackend& backend, const String& backup)
      : registry(backend), backup_name(backup) {}
  RegistryBackend& registry;
  const String& backup_name;
  PathList restored;          // paths below the classes root
  bool type_existed = false;  // the current line's type key is not the product's own
  String mark;                // the product's creation mark
};

// Puts a non-blank backup back as the open key (at `path`)'s default value and deletes
// the backup. True when there was one. Below a type key that existed before the
// installation, a key whose backup an earlier line put back also counts as restored:
// it holds the value from before the installation and is not the product's to delete.
bool RestoreBackup(AssociationRemoval& r, RegistryKey& key, const String& path) {
  const String backup = key.ReadString(r.backup_name);
  if (backup.IsBlank()) return r.type_existed && r.restored.Contains(path);
  key.WriteString("", backup);
  key.DeleteValue(r.backup_name);
  r.restored.Add(path);
  return true;
}

// True when the open key holds no subkeys and no value but its default one (and the
// value `also`, when given).
bool OnlyDefaultLeft(RegistryKey& key, const String& also = String()) {
  if (key.HasSubkeys()) return false;
  for (const String& name : key.ValueNames()) {
    if (!name.empty() && name != also) return false;
  }
  return true;
}

// Deletes the open key's subkey `name` when only its default value (and the creation
// mark) is left. Below a type that existed before the installation, only a subkey that
// carries the mark is the product's: the type's own verbs and commands stay.
bool DeleteIfOnlyDefault(AssociationRemoval& r, RegistryKey& parent, const String& name) {
  if (parent.OpenSubkey(name, kRegOpenExisting, kRightsReadWrite) == kRegOpenFailed) return false;
  const bool own = !r.type_existed || parent.ValueExists(r.mark);
  const bool remove = own && OnlyDefaultLeft(parent, r.mark);
  parent.Close();
  return remove && parent.DeleteKey(name) == kRegDeleted;
}

// The type key's icon: its backup comes back; without one it goes when the product made
// it, that is when the type key is the product's own or the icon key carries the
// creation mark, and nothing else is left in it. An icon key a type had before the
// installation stays, whether the association brought no icon or the same one.
void RestoreOrDeleteIcon(AssociationRemoval& r, RegistryKey& type_key, const String& type,
                         const String& mark) {
  if (type_key.OpenSubkey("DefaultIcon", kRegOpenExisting, kRightsReadWrite) == kRegOpenFailed) {
    return;
  }
  const bool restored = RestoreBackup(r, type_key, type + "\\DefaultIcon");
  const bool own = !r.type_existed || type_key.ValueExists(mark);
  const bool remove = !restored && own && OnlyDefaultLeft(type_key, mark);
  type_key.Close();
  if (remove) type_key.DeleteKey("DefaultIcon");
}

// Restores the subkey's backup; without one the subkey (our own) is deleted when nothing
// else lives in it. True when the subkey is gone afterwards.
bool RestoreOrDelete(AssociationRemoval& r, RegistryKey& parent, const String& parent_path,
                     const String& name) {
  if (parent.OpenSubkey(name, kRegOpenExisting, kRightsReadWrite) == kRegOpenFailed) return true;
  const bool restored = RestoreBackup(r, parent, parent_path + "\\" + name);
  parent.Close();
  return !restored && DeleteIfOnlyDefault(r, parent, name);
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

// Undoes one association "extension~!~type~!~verb". A type name that holds a backslash
// or begins with "." (a path into the classes root's shared keys, or an extension) is
// passed over.
void RemoveFileAssociation(AssociationRemoval& r, const String& extension, const String& type,
                           const String& verb) {
  if (extension.empty() || type.empty()) return;
  // A type key below the classes root's shared top-level keys is never touched.
  if (type.Contains("\\") || type.StartsWith('.')) return;
  bool extension_restored = false;
  r.type_existed = false;
  {
    RegistryKey ext(r.registry);
    if (ext.Open(RegistryRoot::kClassesRoot, extension, kRegOpenExisting, kRightsReadWrite) !=
        kRegOpenFailed) {
      extension_restored = RestoreBackup(r, ext, extension);
    }
  }
  RegistryKey key(r.registry);
  if (key.Open(RegistryRoot::kClassesRoot, type, kRegOpenExisting, kRightsReadWrite) ==
      kRegOpenFailed) {
    return;
  }
  const String& mark = r.mark;
  r.type_existed = !key.ValueExists(mark);
  RestoreBackup(r, key, type);
  RestoreOrDeleteIcon(r, key, type, mark);
  const String shell = type + "\\shell";
  if (key.OpenSubkey("shell", kRegOpenExisting, kRightsReadWrite) != kRegOpenFailed) {
    const bool shell_restored = RestoreBackup(r, key, shell);
    bool verb_gone = true;
    if (!verb.empty() &&
        key.OpenSubkey(verb, kRegOpenExisting, kRightsReadWrite) != kRegOpenFailed) {
      const String verb_path = shell + "\\" + verb;
      const bool verb_restored = RestoreBackup(r, key, verb_path);
      const bool command_gone = RestoreOrDelete(r, key, verb_path, "command");
      key.Close();
      verb_gone = !verb_restored && command_gone && DeleteIfOnlyDefault(r, key, verb);
    }
    // The default verb we set points nowhere once the verb is gone.
    if (!shell_restored && verb_gone && key.ReadString("").EqualsNoCase(verb.c_str())) {
      key.DeleteValue("");
    }
    key.Close();
    if (key.OpenSubkey("shell", kRegOpenExisting, kRightsReadWrite) != kRegOpenFailed) {
      const bool own = !r.type_existed || key.ValueExists(mark);
      const bool empty =
          own && !key.HasSubkeys() && OnlyDefaultLeft(key, mark) && key.ReadString("").empty();
      key.Close();
      if (empty) key.DeleteKey("shell");
    }
  }
  // Only a type key this product created goes, once nothing but its description and
  // the creation mark is left in it.
  if (r.type_existed || key.HasSubkeys()) return;
  for (const String& name : key.ValueNames()) {
    if (!name.empty() && name != mark) return;
  }
  key.CloseAll();
  if (DeleteKeyAt(r.registry, RegistryRoot::kClassesRoot, type, 0, 0) != kRegDeleted) return;
  if (!extension_restored) ReleaseExtension(r.registry, extension, type);
}

// Writes `value` as the default value of the open key at `path`, keeping a differing,
// non-blank earlier value under the backup name first. The value is the product's own,
// and not kept, when this run already wrote the key or when a backup is already there
// (saved by an earlier installation, it holds the value from before that one). True
// when the write succeeded.
bool ReplaceDefault(RegistryKey& key, const String& path, PathList& written,
                    const String& backup_name, const String& value) {
  const String current = key.ReadString("");
  if (written.Add(path) && !current.IsBlank() && current != value &&
      key.ReadString(backup_name).IsBlank()) {
    key.WriteString(backup_name, current);
  }
  return key.WriteString("", value);
}

}  // namespace

String AssociationCreationMark(const String& display_name) {
  return CreationMarkName(AssociationBackupName(display_name));
}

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
  PathList written;  // the keys whose default value this run wrote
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
      if (!existing_type) ReplaceDefault(ext, extension, written, job.backup_name, type);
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
        ReplaceDefault(key, type, written, job.backup_name, a.description);
      }
      // An icon key added to a type key that is not the product's own gets the creation
      // mark, so that the removal can tell it from one the type had before.
      const bool own_type = key.ValueExists(CreationMarkName(job.backup_name));
      const int icon_opened = a.icon.IsBlank() ? int{kRegOpenFailed}
                                               : key.OpenSubkey("DefaultIcon", 0, kRightsReadWrite);
      if (icon_opened != kRegOpenFailed) {
        if (icon_opened == kRegOpenedCreated && !own_type) {
          key.WriteString(CreationMarkName(job.backup_name), "1");
        }
        String icon = a.icon;
        if (job.expand) job.expand(icon);
        ReplaceDefault(key, type + "\\DefaultIcon", written, job.backup_name, icon);
        key.Close();
      }
      const String shell = type + "\\shell";
      // Keys added below a type that is not the product's own carry the creation mark,
      // as the icon key does: the removal deletes only those, never the type's own.
      const String mark = CreationMarkName(job.backup_name);
      auto open_marked = [&key, &mark, own_type](const String& name) {
        const int opened = key.OpenSubkey(name, 0, kRightsReadWrite);
        if (opened == kRegOpenedCreated && !own_type) key.WriteString(mark, "1");
        return opened != kRegOpenFailed;
      };
      if (open_marked("shell")) {
        if (a.flags & 1) ReplaceDefault(key, shell, written, job.backup_name, a.verb);
        if (open_marked(a.verb)) {
          ReplaceDefault(key, shell + "\\" + a.verb, written, job.backup_name, a.verb_text);
          if (open_marked("command")) {
            String command = a.command;
            if (job.expand) job.expand(command);
            made = ReplaceDefault(key, shell + "\\" + a.verb + "\\command", written,
                                  job.backup_name, command);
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
  AssociationRemoval removal(registry, backup_name);
  removal.mark = CreationMarkName(backup_name);
  for (int32_t i = list.size() - 1; i >= 0; --i) {
    RemoveFileAssociation(removal, list[i].extension, list[i].type, list[i].verb);
  }
  // A type shared by several extensions goes with the last of them; the extensions done
  // before it still name it.
  for (const Parts& parts : list) {
    if (parts.type.empty() || parts.type.Contains("\\") || parts.type.StartsWith('.')) continue;
    if (!KeyExists(registry, parts.type)) ReleaseExtension(registry, parts.extension, parts.type);
  }
}

}  // namespace tess
