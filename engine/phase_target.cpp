// Phase 7: where the product goes. The wizard pages come later; until then the run
// takes the package's defaults and the command line's overrides, as an unattended run
// does. The temporary log starts after the last page.
#include "engine/install_context.h"
#include "engine/phases.h"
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
  // The destination must exist before anything is written to it. (The destination
  // page with its checks and messages comes with the wizard.)
  if (!FolderExists(*context.fs, context.install_dir)) {
    CreateFolderTree(*context.fs, context.install_dir);
  }
  context.log = std::make_unique<InstallLog>(*context.fs);
  context.log->Create();
  context.end_run_cleanup = CloseRunLog;
}

}  // namespace tess
