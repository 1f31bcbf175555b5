// Phase 16: the end of an installation: the final notice and "Install.LOG".
#include "core/date_time.h"
#include "engine/install_context.h"
#include "engine/phases.h"
#include "install/install_log_finish.h"
#include "system/os_info.h"
#include "ui/final_notice.h"

namespace tess {

void PhaseCompletion(InstallContext& context) {
  if (!context.log) return;
  SetupData& setup = context.setup;
  FinishLogRun run;
  run.header.product_name = context.product_name;
  run.header.install_date = InstallLogDate(LocalNow());
  run.header.uninstall_support = setup.Flag(2);
  run.header.install_dir = context.install_dir;
  run.header.product_version = setup.DisplayVersion;
  run.header.operating_system = OsName();
  run.uninstall_subdir = setup.UninstallSubdir;
  run.automatic_mode = context.automatic_mode;
  run.product_flags = &setup.ProductFlags;
  run.failure_question_format = setup.Languages.LookupMessage(40);
  run.completion_caption = setup.Languages.LookupMessage(43);
  RunFinalNoticeUi ui(context);
  FinishLog(*context.log, *context.fs, run, ui, /*reinstall=*/false, /*notice=*/true,
            context.error_report.text());
}

}  // namespace tess
