// Step A: file associations. The helper that made them puts back every default value
// the installation saved under "<display name> Backup" and deletes only keys the
// product made once nothing else is left in them.
#include "install/file_associations.h"
#include "uninstall/removal.h"

namespace tess {

void RemoveAssociations(Removal& r) {
  const String backup_name = AssociationBackupName(r.display_name);
  for (const FileAssociation& a : r.dat.associations) {
    if (a.extension.empty() || a.type_name.empty()) continue;
    RemoveFileAssociation(r.registry, a.extension, a.type_name, a.verb, backup_name);
  }
}

}  // namespace tess
