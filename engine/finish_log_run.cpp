/*
 * Gathers from the context what finishing the log needs, with the date and system name read at the
 * time of the call. product_flags points into the context's setup, so the context must outlive the
 * result, and later flag changes show through it. One non-empty launch entry is enough to set
 * summary_has_other_offers.
 */
#include "engine/finish_log_run.h"

#include "core/date_time.h"
#include "engine/install_context.h"
#include "system/os_info.h"

namespace tess {

FinishLogRun MakeFinishLogRun(InstallContext& context) {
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
  run.summary_has_other_offers = !setup.LaunchProgram.empty() || !setup.LaunchDocument.empty() ||
                                 !setup.LaunchDocument2.empty();
  run.failure_question_format = setup.Languages.LookupMessage(40);
  run.completion_caption = setup.Languages.LookupMessage(43);
  return run;
}

}  // namespace tess
