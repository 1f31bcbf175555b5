// The scope page and the elevated restart: a package that asks who it is for is read as
// per-user; choosing every user starts the installer again through the system's
// elevation prompt ("runas") with /allusers, which reads it as machine-wide.
#include "engine/end_run.h"
#include "engine/install_context.h"
#include "engine/install_scope.h"
#include "engine/phases.h"
#include "system/admin_rights.h"
#include "system/processes.h"
#include "ui/message_box.h"
#include "ui/wizard_pages.h"

namespace tess {
namespace {

constexpr int kShellExecuteOk = 32;  // ShellExecute's values above this mean success

ProcessLauncher& Launcher(InstallContext& context) {
  return context.launcher ? *context.launcher : SystemProcessLauncher();
}

// True when the elevated copy was started; the user may have refused the prompt.
bool RestartElevated(InstallContext& context) {
  const intptr_t result = Launcher(context).ShellOpen(
      context.module_path, ElevatedRestartParameters(context.command_tail), String(), "runas",
      kShowNormal);
  return result > kShellExecuteOk;
}

}  // namespace

void PhaseInstallScope(InstallContext& context) {
  const CommandLineOptions& given = context.command_line;
  for (;;) {
    switch (DecideScopeStep(ScopeOfPackage(context.setup.ProductFlags2), given.all_users,
                            given.current_user, context.automatic_mode, HasAdministratorRights())) {
      case ScopeStep::kAsRead:
        return;
      case ScopeStep::kRestartElevated:
        if (RestartElevated(context)) EndRun(ExitCodeOf(context, RunEnd::kSuccess));
        ErrorBox(context,
                 "The installation for all users of this computer needs administrator "
                 "rights, which were not given.");
        EndRun(ExitCodeOf(context, RunEnd::kFailed));
      case ScopeStep::kAskUser:
        break;
    }
    bool all_users = false;
    if (ShowScopePage(context, &all_users) != kPageAccepted) CancelRun(context);
    if (!all_users) return;
    if (RestartElevated(context)) EndRun(ExitCodeOf(context, RunEnd::kSuccess));
    // The prompt was refused or failed: the user may choose again.
  }
}

}  // namespace tess
