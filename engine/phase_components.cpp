// Phase 11: COM servers, type libraries and driver INF files, once every product file
// is in place.
#include "engine/install_context.h"
#include "engine/phases.h"
#include "install/components.h"

namespace tess {

void PhaseComponents(InstallContext& context) {
  const FileInstallLists& lists = context.file_lists;
  ComponentJob job(DefaultRegistry(), SystemComponents(), context.error_report);
  job.product_64bit = context.setup.Bitness == 1;
  RegisterComServers(job, lists.com_servers);
  RegisterTypeLibraries(job, lists.type_libraries);
  InstallDrivers(job, lists.drivers);
  if (context.log) context.log->AppendString(job.log);
  for (const String& line : job.inf_lines) context.inf_lines.Add(line);
}

}  // namespace tess
