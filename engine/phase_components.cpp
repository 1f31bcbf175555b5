// Phase 11: COM servers, type libraries and driver INF files, once every product file
// is in place.
#include "engine/install_context.h"
#include "engine/phases.h"
#include "install/components.h"
#include "ui/progress_page.h"

namespace tess {

void PhaseComponents(InstallContext& context) {
  const FileInstallLists& lists = context.file_lists;
  RunProgress progress(context);
  progress.SetProgress(93);
  ComponentJob job(DefaultRegistry(), SystemComponents(), context.error_report);
  job.product_64bit = context.setup.Bitness == 1;
  RegisterComServers(job, lists.com_servers);
  RegisterTypeLibraries(job, lists.type_libraries);
  InstallDrivers(job, lists.drivers);
  if (context.log) context.log->AppendString(job.log);
  for (const String& line : job.inf_lines) context.inf_lines.Add(line);
  progress.PacingDelay(context.setup.PacingTime);
  progress.SetStatusMessage(32);
  progress.SetProgress(95);
}

}  // namespace tess
