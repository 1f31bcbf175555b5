// Phase 16: the end of an installation: the final notice and "Install.LOG".
#include "engine/finish_log_run.h"
#include "engine/install_context.h"
#include "engine/phases.h"
#include "install/install_log_finish.h"
#include "ui/final_notice.h"
#include "ui/progress_page.h"

namespace tess {

void PhaseCompletion(InstallContext& context) {
  // The final notice and its boxes belong to the installer window again.
  CloseProgressPage(context);
  if (!context.log) return;
  FinishLogRun run = MakeFinishLogRun(context);
  RunFinalNoticeUi ui(context);
  FinishLog(*context.log, *context.fs, run, ui, /*reinstall=*/false, /*notice=*/true,
            context.error_report.text());
}

}  // namespace tess
