// Phase 15: what the uninstaller will need. The Uninstall key and the uninstaller
// executable come with the registration work; "Uninstall.DAT" is written here.
#include "core/system_error.h"
#include "engine/install_context.h"
#include "engine/phases.h"
#include "install/uninstall_data_file.h"
#include "system/path.h"

namespace tess {

void PhaseUninstallRegistration(InstallContext& context) {
  SetupData& setup = context.setup;
  if (!setup.Flag(2)) return;
  UninstallRecord record;
  record.uninstall_list = context.uninstall_list;
  record.header_title = setup.HeaderTitle;
  record.registry_items = setup.RegistryItems;
  record.association_lines = context.association_lines;
  record.firewall_lines = context.firewall_lines;
  record.inf_lines = context.inf_lines;
  record.msi_lines = context.msi_lines;
  record.registry_lines = context.registry_lines;
  // Entries for the uninstallation carry the uninstall-time phase bit.
  for (const AutoCloseEntry& entry : setup.AutoCloseEntries) {
    if (entry.phase & 0x2) record.auto_close.Add(entry);
  }
  for (const FileDeletion& deletion : setup.FileDeletions) record.deletions.Add(deletion);
  MessageText message = [&context](int32_t number) {
    return context.setup.Languages.LookupMessage(number);
  };
  String folder = UninstallDataFolder(context);
  if (!WriteUninstallDat(*context.fs, folder, record, message)) {
    context.error_report.Append(
        String::Format("%s %s\r\n%s\r\n\r\n", setup.Languages.LookupMessage(31).c_str(),
                       JoinPath(folder, "Uninstall.DAT").c_str(), LastSystemErrorText().c_str()));
  }
}

}  // namespace tess
