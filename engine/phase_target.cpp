// Phase 7: where the product goes: the pages before installing, then the destination
// folder. The temporary log starts after the last page.
#include "engine/install_context.h"
#include "engine/phases.h"
#include "engine/wizard_sequence.h"
#include "install/install_log.h"
#include "system/file_layer.h"

namespace tess {
namespace {

void CloseRunLog(InstallContext& context) {
  if (context.log) context.log->CloseAndDelete();
}

}  // namespace

void PhaseTarget(InstallContext& context) {
  SyncPathContext(context);
  RunPagesBeforeInstall(context);
  // The destination must exist before anything is written to it. (The checks of a
  // chosen folder and their messages come with the page sequence.)
  if (!FolderExists(*context.fs, context.install_dir)) {
    context.install_dir_created = CreateFolderTree(*context.fs, context.install_dir);
  }
  context.log = std::make_unique<InstallLog>(*context.fs);
  context.log->Create();
  context.end_run_cleanup = CloseRunLog;
}

}  // namespace tess
