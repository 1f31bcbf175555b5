// Phase 12: shortcuts, the uninstaller's shortcuts, the saved background bitmap and the
// readme and licence files.
#include "engine/install_context.h"
#include "engine/phases.h"
#include "install/shortcuts.h"
#include "system/os_info.h"
#include "system/path.h"
#include "system/path_variables.h"

namespace tess {
namespace {

ShortcutFolders FoldersFor(const InstallContext& context) {
  SystemFacts& facts = DefaultSystemFacts();
  const bool all_users = context.setup.ShortcutMode == 1;
  ShortcutFolders folders;
  folders.desktop =
      facts.ShellFolder(all_users ? kCsidlCommonDesktopDirectory : kCsidlDesktopDirectory);
  folders.programs = facts.ShellFolder(all_users ? kCsidlCommonPrograms : kCsidlPrograms);
  folders.startup = facts.ShellFolder(all_users ? kCsidlCommonStartup : kCsidlStartup);
  if (all_users && IsWin95Or98()) folders.user_programs = facts.ShellFolder(kCsidlPrograms);
  folders.install_dir = context.install_dir;
  folders.uninstall_data_dir = UninstallDataFolder(context);
  return folders;
}

// The name the product is registered under: the product key name, else the display
// name.
String RegisteredName(const SetupData& setup) {
  return setup.ProductKeyName.IsBlank() ? setup.DisplayName : setup.ProductKeyName;
}

}  // namespace

void PhaseShortcuts(InstallContext& context) {
  SyncPathContext(context);
  SetupData& setup = context.setup;
  ShortcutJob job(*context.fs, SystemShellLinks(), setup, context.error_report,
                  context.uninstall_list);
  job.folders = FoldersFor(context);
  job.start_menu_folder = setup.ProductStartMenu;
  for (const ShortcutRecord& r : context.file_lists.shortcuts) job.records.Add(r);
  for (const ShortcutRecord& r : setup.Shortcuts) job.records.Add(r);
  job.uninstaller_path = JoinPath(job.folders.uninstall_data_dir, setup.UninstallerName);
  job.uninstall_arguments = "/u:\"" + RegisteredName(setup) + "\"";
  const char drive = DriveLetterOf(context.install_dir);
  if (drive != 0) {
    const DriveFacts facts = context.fs->Drive(drive);
    job.removable_drive = (facts.kinds & kDriveRemovableMedia) != 0;
    // Without a storage-bus query, a removable drive from D: on counts as a USB drive.
    job.usb_drive =
        job.removable_drive && !(facts.kinds & kDriveCdRom) && drive >= 'D' && drive <= 'Z';
  }
  job.message = [&context](int number) { return context.setup.Languages.LookupMessage(number); };
  job.expand = [](String& text) { ExpandPathVariables(text); };
  job.placeholders = [](String& text) { ExpandTextPlaceholders(text); };
  CreateShortcuts(job);
  if (context.log) context.log->AppendString(job.log);
}

}  // namespace tess
