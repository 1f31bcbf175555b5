// Step A: file associations. The helper that made them puts back every default value
// the installation saved under "<display name> Backup" and deletes only keys the
// product made once nothing else is left in them.
#include "install/file_associations.h"
#include "install/uninstall_data_file.h"
#include "uninstall/removal.h"

namespace tess {

void RemoveAssociations(Removal& r) {
  Array<String> lines;
  for (const FileAssociation& a : r.dat.associations) {
    if (a.extension.empty() || a.type_name.empty()) continue;
    lines.Add(FormatAssociationLine(a.extension, a.type_name, a.verb));
  }
  RemoveFileAssociations(r.registry, lines, AssociationBackupName(r.display_name));
}

}  // namespace tess
