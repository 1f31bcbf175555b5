#include "engine/run.h"

#include "crash/crash_handler.h"
#include "engine/command_line.h"
#include "engine/end_run.h"
#include "engine/install_context.h"
#include "engine/install_scope.h"
#include "engine/phases.h"
#include "system/path.h"
#include "ui/message_box.h"
#include "uninstall/uninstaller.h"

namespace tess {
namespace {

void ShowErrorBox(const InstallContext& context, const String& text) {
  MessageBoxLocal(context, nullptr, text, "Error", kBoxTypeOk | kBoxIconHand);
}

[[noreturn]] void StopWithUsage(const InstallContext& context, const String& complaint) {
  StopWithUsage(complaint, LastPathComponent(context.module_path));
}

}  // namespace

// Reported failures outrank a pending restart: with both a non-empty error_report and the reboot
// flag set, the result is kFailed.
RunEnd InstallationEnd(const InstallContext& context) {
  // Failures the user was shown at the end leave the product incomplete.
  if (!context.error_report.empty()) return RunEnd::kFailed;
  if (context.setup.Flag(kFlagRebootRequired)) return RunEnd::kRestartNeeded;
  return RunEnd::kSuccess;
}

const Vector<InstallPhase>& InstallationPhases() {
  static const Vector<InstallPhase> phases = {
      {"package", PhaseReadPackage},
      {"setup data", PhaseReadSetupData},
      {"engine image", PhaseMakeEngineImage},
      {"scope", PhaseInstallScope},
      {"language", PhaseChooseLanguage},
      {"window title", PhaseWindowTitle},
      {"start-up checks", PhaseStartupChecks},
      {"target", PhaseTarget},
      {"preparation", PhasePreparation},
      {"files", PhaseFiles},
      {"registrations", PhaseRegistrations},
      {"components", PhaseComponents},
      {"shortcuts", PhaseShortcuts},
      {"registry", PhaseRegistry},
      {"firewall and path", PhaseFirewallAndPath},
      {"uninstall registration", PhaseUninstallRegistration},
      {"completion", PhaseCompletion},
  };
  return phases;
}

void ApplyCommandLine(InstallContext& context, const String& command_tail) {
  CommandLineResult parsed = ParseCommandLine(command_tail);
  if (parsed.error != CommandLineResult::Error::kNone) {
    StopWithUsage(context, UsageComplaint(parsed));
  }
  const CommandLineOptions& o = parsed.options;
  context.command_line = o;
  context.command_tail = command_tail;
  context.automatic_mode = context.automatic_mode || o.automatic;
  context.uninstall_mode = o.uninstall;
  context.start_minimized = o.start_minimized;
}

void RunEngine(InstallContext& context, const String& command_tail) {
  context.show_error_box = ShowErrorBox;
  ApplyCommandLine(context, command_tail);

  if (context.uninstall_mode) {
    if (context.command_line.uninstall_product.empty()) {
      StopWithUsage(context, "Product name required");
    }
    if (!LoadUninstallRecord(context, context.command_line.uninstall_product)) {
      EndRun(ExitCodeOf(context, RunEnd::kFailed));
    }
    // A false result covers both a cancelled and a failed removal; UninstallCancelled tells them
    // apart for the exit code.
    if (!RemoveProduct(context)) {
      EndRun(
          ExitCodeOf(context, UninstallCancelled(context) ? RunEnd::kCancelled : RunEnd::kFailed));
    }
    RequestNotifyUrl(context);
    // Reached only after a successful removal, and placed before EndRun because nothing after that
    // call runs.
    StartSelfDeletion(context);
    EndRun(ExitCodeOf(context,
                      UninstallNeedsRestart(context) ? RunEnd::kRestartNeeded : RunEnd::kSuccess));
  }

  for (const InstallPhase& phase : InstallationPhases()) {
    ForcedCrashPoint(phase.name);
    phase.run(context);
  }
  EndRun(ExitCodeOf(context, InstallationEnd(context)));
}

}  // namespace tess
