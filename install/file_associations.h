// File associations: an extension's file type with its description, icon and verb,
// all below HKEY_CLASSES_ROOT.
//
// Every default value an association overwrites is first saved under the backup name,
// so that RemoveFileAssociations can put it back. A type name that
// is empty or begins with "!" asks for the type the extension already has; with "!"
// and no type registered, the name after the "!" is used as a normal association.
#pragma once

#include <cstdint>
#include <functional>

#include "core/containers.h"
#include "core/string.h"
#include "install/error_report.h"
#include "package/setup_data.h"
#include "system/registry.h"

namespace tess {

// The value name under which an overwritten default value is kept: the product's
// display name and " Backup", without backslashes, CR, LF and TAB.
String AssociationBackupName(const String& display_name);

// The value that marks a class key as created by this product's installation (the
// display name and " Created"): removal deletes only class keys that carry it.
String AssociationCreationMark(const String& display_name);

struct AssociationJob {
  AssociationJob(RegistryBackend& backend, ErrorReport& error_report)
      : registry(backend), errors(error_report) {}
  RegistryBackend& registry;
  ErrorReport& errors;
  String backup_name;
  String language;  // the installation language's name
  std::function<void(String&)> expand;
};

// Makes the associations in list order. Returns the lines for the uninstall data file
// ("extension~!~type name~!~verb"), one per association tried.
Array<String> MakeFileAssociations(AssociationJob& job, const Array<FileAssociation>& list);

// For each line "extension~!~type name~!~verb": every default value with a backup gets
// it back; a subkey without a backup was written by the installation and goes when
// nothing but its default value is left in it. A type key goes only when the
// installation created it (it carries the product's creation mark) and nothing else is
// left in it, so keys and values that existed before the installation stay; so does the
// icon key of a type that existed, unless the installation added it (then it carries
// the mark). The extension key loses its default value only when that names the removed
// type, and is deleted only when it is then empty. The lines are undone in reverse
// order; below a type that existed, a key whose backup one line put back stays for the
// others. A type shared by several extensions is let go by all of them once it is gone.
// A type name that holds a backslash or begins with "." (a path into the classes root's
// shared keys, or an extension) is passed over.
void RemoveFileAssociations(RegistryBackend& registry, const Array<String>& lines,
                            const String& backup_name);

}  // namespace tess
