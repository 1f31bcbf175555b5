// The order of a removal, and what happens at its end.
#include "core/system_error.h"
#include "install/path_edit.h"
#include "install/product_registration.h"
#include "system/path.h"
#include "ui/message_box.h"
#include "uninstall/removal.h"
#include "uninstall/removal_guards.h"

namespace tess {
namespace {

// Runs the removal steps in a fixed order over one shared Removal record, in which steps leave
// failures in the report and leftovers in the lists that RewriteUninstallDat saves. An empty
// report after the steps means success, and only then do the data file and the product's uninstall
// entry go. RemoveProduct returns false for a cancelled run and also for one that finished with
// failures.
constexpr uint32_t kPacing = 600;

void DeleteIfPresent(Removal& r, const String& path) {
  if (FileExists(r.fs, path)) {
    ClearFileAttributes(r.fs, path, kAttrReadOnly);
    r.fs.RemoveFile(path);
  }
}

}  // namespace

void RunFirstUninstallBatch(Removal& r) {
  const String batch = r.key.ReadString("UninstallBatch1");
  if (batch.empty()) return;
  r.system.RunBatch(batch, r.install_dir, r.Flag(26));
  // Dropped once it has run, so that a retry after a failed removal does not run it again.
  r.key.DeleteValue("UninstallBatch1");
}

void RewriteUninstallDat(Removal& r) {
  UninstallRecord record;
  record.uninstall_list = r.left;
  record.header_title = r.dat.header_title;
  record.auto_close = r.dat.auto_close;
  record.msi_lines = r.msi_left;
  record.registry_items = r.dat.registry_items;
  record.registry_data = r.dat.registry_data;
  record.deletions = r.dat.deletions;
  // Kept whole: a key or folder already gone is passed over by the next run.
  record.created_folders = r.dat.created_folders;
  record.created_keys = r.dat.created_keys;
  MessageText message = [&r](int32_t number) { return r.Message(number); };
  if (!WriteUninstallDat(r.fs, r.uninstall_folder, record, message)) {
    r.report.Append(r.Message(58) + " " + JoinPath(r.uninstall_folder, kUninstallDatName) + "\r\n");
  }
  r.left.Clear();
}

bool RemoveProduct(Removal& r) {
  if (!CloseListedPrograms(r, 2)) return false;
  if (!r.automatic_mode &&
      r.ui.Box(r.Message(53), r.Message(55), kBoxTypeYesNo | kBoxIconQuestion) != kBoxYes) {
    r.cancelled = true;
    return false;
  }
  if (!CloseListedPrograms(r, 4)) return false;
  if (r.Flag(51)) r.ui.ShowProgress();
  const String shared_path = r.key.ReadString("SharedPath");
  RunFirstUninstallBatch(r);

  r.Status(70, 1);
  if (!r.dat.associations.empty()) {
    RemoveAssociations(r);
    r.system.NotifyAssociationsChanged();
    r.ui.PacingDelay(kPacing);
  }
  r.Status(67, 3);
  if (!r.product_fonts.empty()) {
    RemoveFonts(r);
  }
  r.key.DeleteValue("ProductFonts");
  r.Status(68, 5);
  if (!r.Flag(54)) DeleteIfPresent(r, JoinPath(r.uninstall_folder, "Install.LOG"));
  RemoveSharedFiles(r);
  RemoveMsiPackages(r);

  r.ui.SetProgress(10);
  r.left.Clear();
  RemoveFiles(r);
  r.ui.SetProgress(92);
  RemoveDeletedFilesFromPending(r);
  RunUninstallDeletions(r);
  r.ui.SetProgress(93);
  RemoveFolders(r);
  DeleteIfPresent(r, JoinPath(r.install_dir, "thumbs.db"));
  DeleteIfPresent(r, JoinPath(r.uninstall_folder, "thumbs.db"));
  RewriteUninstallDat(r);
  RemoveStartMenuFolder(r);

  r.Status(69, 95);
  RemoveRegistryLines(r);
  // The items before the product's own key: their keys often sit beside it below the
  // vendor's key, which the product key's walk up then finds empty.
  RemoveRegistryItems(r);
  RemoveProductKey(r);
  RemoveCreatedKeys(r);
  r.ui.SetProgress(96);
  RemoveFirewallLines(r);
  r.ui.SetProgress(97);
  RemoveInfLines(r);
  RemoveInstallDirTree(r);
  r.ui.SetProgress(98);
  if (!shared_path.empty() && !FolderGuard(r.facts).IsProtectedFolder(shared_path)) {
    r.fs.RemoveFolder(shared_path);
  }

  const bool complete = r.report.empty();
  if (complete) {
    DeleteIfPresent(r, JoinPath(r.uninstall_folder, kUninstallDatName));
    if (r.Flag(kFlagEditPath)) {
      const String text = EditPath(r.registry, r.install_dir, false);
      if (!text.empty() && !r.automatic_mode) {
        r.ui.Box(text, r.Message(21).empty() ? String("Error") : r.Message(21),
                 kBoxTypeOk | kBoxIconHand);
      }
    }
    const String batch = r.key.ReadString("UninstallBatch2");
    if (!batch.empty()) {
      const String dir = FolderExists(r.fs, r.install_dir) ? r.install_dir : r.fs.TempFolder();
      r.system.RunBatch(batch, dir, r.Flag(27));
    }
    r.key.DeleteValue("UninstallBatch2");
    r.key.Close();
    RegistryKey parent(r.registry);
    if (parent.Open(RegistrationRoot(r.per_user), kUninstallKeyPath, kRegOpenExisting,
                    kRightsFull)) {
      parent.DeleteKey(r.product_name);
    }
  }
  r.key.CloseAll();
  WriteRemovalLog(r);
  r.system.NotifyFolderChanged(StartMenuProgramsFolder(r));
  r.ui.SetProgress(100);
  if (r.Flag(51)) {
    r.ui.PacingDelay(kPacing);
    r.ui.CloseProgress();
  }
  if (!complete) {
    if (!r.automatic_mode) {
      r.ui.Box(r.MessageWith(10, r.report.text()), r.Message(20), kBoxTypeOk | kBoxIconExclamation);
    }
    return false;
  }
  if (!r.automatic_mode) {
    r.ui.Box(r.Message(34), r.Message(15), kBoxTypeOk | kBoxIconInformation);
  }
  // A package removal that needs a restart asks for one as the package's restart does.
  if (r.Flag(45) || (r.reboot_required && !r.automatic_mode)) {
    if ((r.automatic_mode && r.Flag(45)) ||
        r.ui.Box(r.Message(74), r.Message(20), kBoxTypeYesNo | kBoxIconQuestion) == kBoxYes) {
      r.system.RestartSystem();
    }
  }
  return true;
}

}  // namespace tess
