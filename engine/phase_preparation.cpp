// Phase 8: before the first file: the progress page and the run's log, the restore
// point, the folders the installation needs besides its destination with their rights,
// the disk space and removable media, and the preparatory batches.
#include "core/system_error.h"
#include "engine/install_context.h"
#include "engine/phases.h"
#include "engine/wizard_sequence.h"
#include "install/batch_runner.h"
#include "install/created_items.h"
#include "install/folder_rights.h"
#include "install/install_log.h"
#include "system/file_layer.h"
#include "system/path.h"
#include "system/restore_point.h"
#include "ui/progress_page.h"

namespace tess {
namespace {

constexpr int kFlag2RestorePoint = 1;
constexpr int kFlagUninstallSupport = 2;
constexpr int kFlagNoUninstallOnRemovable = 56;

void CloseRunLog(InstallContext& context) {
  if (context.log) context.log->CloseAndDelete();
}

void OpenRunLog(InstallContext& context) {
  context.log = std::make_unique<InstallLog>(*context.fs);
  context.log->Create();
  context.end_run_cleanup = CloseRunLog;
}

// Creates the folder tree; false (and logged) when it cannot be made.
bool CreateLoggedFolder(InstallContext& context, const String& folder, const char* what) {
  if (folder.empty() || FolderExists(*context.fs, folder)) return true;
  if (!CreateFolderTreeNoting(*context.fs, folder, &context.created_folders)) {
    context.log->AppendLine(String::Format("Failed to create %s folder \"%s\": %s", what,
                                           folder.c_str(), LastSystemErrorText().c_str()));
    return false;
  }
  return true;
}

void BeginRestorePoint(InstallContext& context) {
  SetupData& setup = context.setup;
  if (!setup.Flag2(kFlag2RestorePoint)) return;
  SetStatusMessage(context, 97);
  context.log->AppendText("Creating restore point...");
  String description = context.product_name;
  if (!setup.DisplayVersion.empty()) description += " " + setup.DisplayVersion;
  String error;
  if (StartRestorePoint(description, &error)) {
    context.log->AppendText("OK\r\n");
  } else {
    context.log->AppendString("FAILED\r\n" + error + "\r\n\r\n");
    setup.ProductFlags2 &= ~(1u << kFlag2RestorePoint);
  }
  SetStatus(context, String());
  SetProgress(context, 1);
}

void PrepareFolders(InstallContext& context) {
  const SetupData& setup = context.setup;
  const bool grant = setup.Flag(50);
  if (grant) GrantFolderRights(*context.fs, *context.log, context.install_dir);
  // Without a subfolder name the uninstall data lie in the installation directory.
  if (!setup.UninstallSubdir.empty()) {
    const String folder = UninstallDataFolder(context);
    // Inside a folder the user may now change, the uninstall data keep rights of their
    // own: an elevated uninstaller runs from there later. A per-user product's folder
    // lies in the user's profile, whose rights it keeps: no entries for the machine's
    // other accounts.
    if (CreateLoggedFolder(context, folder, "uninstall data") && grant && !context.per_user) {
      ProtectUninstallDataFolder(*context.log, folder);
    }
  }
  // The shared folder is absolute only for a product with uninstall support.
  if (IsAbsolutePath(setup.SharedPath) && CreateLoggedFolder(context, setup.SharedPath, "shared") &&
      setup.Flag(62)) {
    GrantFolderRights(*context.fs, *context.log, setup.SharedPath);
  }
}

// The space figure for the registration, when the destination page did not compute it;
// a product on removable media may do without uninstall support.
void SettleSpaceAndMedia(InstallContext& context) {
  const char drive = DriveLetterOf(WithoutMarker(context.install_dir));
  if (context.required_space == 0) context.required_space = RequiredSpaceOn(context, drive);
  SetupData& setup = context.setup;
  if (setup.Flag(kFlagNoUninstallOnRemovable) && drive &&
      (QueryDrive(*context.fs, drive).kinds & kDriveRemovableMedia)) {
    setup.ProductFlags &= ~(uint64_t{1} << kFlagUninstallSupport);
  }
}

String LabelIf(const SetupData& setup, int flag2_bit, const char* label) {
  return setup.Flag2(flag2_bit) ? String(label) : String();
}

// The pre-installation batch with the /b1: commands, then the upgrade or reinstall
// batch by the relation to an earlier installation.
void RunPreparatoryBatches(InstallContext& context) {
  const SetupData& setup = context.setup;
  const String& dir = context.install_dir;
  SyncPathContext(context);
  RunBatch(context, dir, setup.Flag(23),
           BatchWithAdditions(setup.PreInstallBatch, context.command_line.batch_additions[0]),
           LabelIf(setup, 6, "Pre-Installation Batch"));
  using Relation = InstallContext::Relation;
  if (context.relation == Relation::kUpgrade) {
    RunBatch(context, dir, setup.Flag(60), setup.UpgradeBatch, LabelIf(setup, 8, "Upgrade Batch"));
  }
  if (context.previous_installation_exists &&
      (context.relation == Relation::kSame || !setup.Flag2(0))) {
    RunBatch(context, dir, setup.Flag(61), setup.ReinstallBatch,
             LabelIf(setup, 9, "Reinstall Batch"));
  }
}

}  // namespace

void PhasePreparation(InstallContext& context) {
  ShowProgressPage(context);
  OpenRunLog(context);
  BeginRestorePoint(context);
  PrepareFolders(context);
  SettleSpaceAndMedia(context);
  RunPreparatoryBatches(context);
}

}  // namespace tess
