/*
 * Decides what follows a finished installation without doing any of it: the address to notify,
 * whether to restart, and what to open, in which order. Callers carry out the plans.
 */
#include "install/completion.h"

#include "package/setup_data.h"

namespace tess {

const String& NotificationAddressFor(const SetupData& setup, InstallKind kind) {
  switch (kind) {
    case InstallKind::kUpgrade:
      return setup.NotifyUrlUpgrade;
    case InstallKind::kDowngrade:
      return setup.NotifyUrlDowngrade;
    case InstallKind::kReinstall:
      return setup.NotifyUrlReinstall;
    case InstallKind::kNew:
      break;
  }
  // Reached for a new installation and for a value outside the enum. The result refers into setup
  // and is valid only as long as setup is.
  return setup.NotifyUrlNew;
}

RestartPlan PlanRestart(bool restart_needed, bool automatic, bool ask_in_automatic) {
  if (!restart_needed) return RestartPlan::kNone;
  if (automatic && !ask_in_automatic) return RestartPlan::kRestart;
  return RestartPlan::kAsk;
}

Vector<ExitLaunch> PlanExitLaunches(const ExitLaunchFacts& facts) {
  using Kind = ExitLaunch::Kind;
  Vector<ExitLaunch> launches;
  // Failures hold back this command only; the launches below depend on their own flags.
  if (!facts.failures && !facts.run_after_install.empty()) {
    launches.push_back({Kind::kCommand, facts.run_after_install});
  }
  if (facts.open_document) launches.push_back({Kind::kOpenDocument, facts.document});
  if (facts.launch_program) launches.push_back({Kind::kProgram, facts.program});
  if (facts.view_log) launches.push_back({Kind::kViewLog, String()});
  if (facts.open_second_document) launches.push_back({Kind::kOpenDocument, facts.second_document});
  return launches;
}

}  // namespace tess
