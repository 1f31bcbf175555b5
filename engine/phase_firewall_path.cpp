// Phase 14: the package's firewall exceptions and the installation directory on PATH.
#include "engine/install_context.h"
#include "engine/phases.h"
#include "install/firewall_exceptions.h"
#include "install/path_edit.h"
#include "system/path_variables.h"

namespace tess {

// Applies two settings that do not depend on each other, each skipped when the package does not
// ask for it. The saved firewall lines travel through the context into "Uninstall.DAT", so this
// phase has to run before the uninstall registration.
void PhaseFirewallAndPath(InstallContext& context) {
  SyncPathContext(context);
  const SetupData& setup = context.setup;
  if (!setup.FirewallText.empty()) {
    FirewallJob job(SystemFirewall(), *context.fs);
    job.install_dir = context.install_dir;
    job.expand = [](String& text) { ExpandPathVariables(text); };
    AddFirewallExceptions(job, setup.FirewallText);
    if (context.log) context.log->AppendString(job.log);
    for (const String& line : job.saved_lines) context.firewall_lines.Add(line);
  }
  if (setup.Flag(kFlagEditPath)) {
    // Returned text means something to report, and a non-empty error report counts as a failure
    // when the exit launches are planned.
    const String text = EditPath(DefaultRegistry(), context.install_dir, true);
    if (!text.empty()) context.error_report.Append(text);
  }
}

}  // namespace tess
