// Phase 13: the product's own key, the package's registry items and the file
// associations.
#include "engine/install_context.h"
#include "engine/phases.h"
#include "install/file_associations.h"
#include "install/registry_items.h"
#include "system/path_variables.h"
#include "system/shell_link.h"

namespace tess {

void PhaseRegistry(InstallContext& context) {
  SyncPathContext(context);
  const SetupData& setup = context.setup;
  RegistryItemsJob items(DefaultRegistry(), context.error_report);
  items.view_bits = setup.Bitness == 1 ? kViewKey64 : 0;
  items.expand = [](String& text) { ExpandPathVariables(text); };
  items.creation_mark = AssociationCreationMark(setup.DisplayName);
  items.per_user = context.per_user;
  items.created_keys = &context.created_keys;
  CreateProductKey(items, setup.ProductRegistry);
  WriteRegistryItems(items, setup.RegistryItems);
  for (const WrittenValue& value : items.written) {
    context.uninstall_lines.registry_data.Add(FormatWrittenValue(value));
  }

  if (setup.FileAssociations.empty()) return;
  AssociationJob associations(DefaultRegistry(), context.error_report);
  associations.backup_name = AssociationBackupName(setup.DisplayName);
  const LanguageTable& languages = setup.Languages;
  const int32_t current = languages.current_language();
  if (current >= 0 && current < languages.LanguageCount()) {
    associations.language = languages.names[current];
  }
  associations.expand = [](String& text) { ExpandPathVariables(text); };
  for (const String& line : MakeFileAssociations(associations, setup.FileAssociations)) {
    context.association_lines.Add(line);
  }
  NotifyAssociationsChanged();
}

}  // namespace tess
