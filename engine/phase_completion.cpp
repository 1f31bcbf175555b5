// Phase 16: the end of an installation: the post-installation batch, the notification,
// the restore point's commit, the final notice and "Install.LOG", the restart
// question, the exit batch, and what the person chose to start.
#include "core/system_error.h"
#include "engine/finish_log_run.h"
#include "engine/install_context.h"
#include "engine/phases.h"
#include "install/batch_runner.h"
#include "install/completion.h"
#include "install/install_files.h"
#include "install/install_log_finish.h"
#include "install/install_log_record.h"
#include "system/file_layer.h"
#include "system/os_info.h"
#include "system/path.h"
#include "system/path_variables.h"
#include "system/processes.h"
#include "system/restore_point.h"
#include "system/shell_notify.h"
#include "ui/final_notice.h"
#include "ui/message_box.h"
#include "ui/progress_page.h"
#include "uninstall/uninstaller.h"

namespace tess {
namespace {

// Runs the closing steps from PhaseCompletion, with the other functions as helpers on one shared
// InstallContext. Text for the run log has to be added before FinishRunLog; launch failures after
// it are appended to the log file on disk. The restart question is answered before the exit batch
// but acted on at the very end, after the empty folders are removed and file-system redirection is
// put back. A restart takes the place of the exit launches.
constexpr int kFlag2RestorePoint = 1;
constexpr int kFlag2LabelPostInstallBatch = 7;
constexpr int kFlagPostInstallBatchOption = 24;
constexpr int kFlagExitBatchOption = 25;
constexpr int kFlagAskRestartInAutomaticMode = 41;

// The relation is tested first, so an upgrade or downgrade is named as such although an earlier
// installation exists. With another relation, an existing installation makes it a reinstallation,
// and none makes it new.
InstallKind KindOf(const InstallContext& context) {
  using Relation = InstallContext::Relation;
  if (context.relation == Relation::kUpgrade) return InstallKind::kUpgrade;
  if (context.relation == Relation::kDowngrade) return InstallKind::kDowngrade;
  return context.previous_installation_exists ? InstallKind::kReinstall : InstallKind::kNew;
}

void FinishRunLog(InstallContext& context) {
  // The final notice goes through FinishLog as well, so a run without a log skips both.
  if (!context.log) return;
  FinishLogRun run = MakeFinishLogRun(context);
  const SetupData& setup = context.setup;
  run.summary_has_other_offers = !setup.LaunchDocument.empty() || !setup.LaunchProgram.empty() ||
                                 !setup.LaunchDocument2.empty();
  RunFinalNoticeUi ui(context);
  FinishLog(*context.log, *context.fs, run, ui, context.previous_installation_exists,
            /*notice=*/true, context.error_report.text());
}

// kFlagRebootRequired gathers requests from earlier phases, such as a file deletion or an
// uninstaller file that needs a restart. kAsk leaves the switch for the question at the bottom;
// the other two plans return at once.
bool RestartChosen(InstallContext& context) {
  SetupData& setup = context.setup;
  switch (PlanRestart(setup.Flag(kFlagRebootRequired), context.automatic_mode,
                      setup.Flag(kFlagAskRestartInAutomaticMode))) {
    case RestartPlan::kNone:
      return false;
    case RestartPlan::kRestart:
      return true;
    case RestartPlan::kAsk:
      break;
  }
  return AskYesNo(context, setup.Languages.LookupMessage(37), setup.Languages.LookupMessage(20));
}

// A launch failure after the log was written goes straight into "Install.LOG".
void AppendLaunchFailure(InstallContext& context, const char* what, const String& text) {
  // The system error text is read before the log file is touched, because the file calls could
  // replace the last error.
  const String line = String(what) + text + "\r\n" + LastSystemErrorText() + "\r\n";
  AppendToFile(*context.fs, InstallLogPath(context.install_dir, context.setup.UninstallSubdir),
               line.data(), line.length());
}

// Works on a copy, so the setup text stays as it was read. Variables are expanded first, as one
// may stand for a whole absolute path and ResolvePath has to see the finished text.
String ExpandedAgainstInstallDir(const InstallContext& context, const String& text) {
  String path = text;
  ExpandPathVariables(path);
  ResolvePath(path, context.install_dir);
  return path;
}

void StartExitLaunches(InstallContext& context) {
  FileSystem& fs = *context.fs;
  ProcessLauncher& launcher = context.launcher ? *context.launcher : SystemProcessLauncher();
  const SetupData& setup = context.setup;
  ExitLaunchFacts facts;
  facts.failures = !context.error_report.text().empty();
  facts.run_after_install = context.command_line.run_after_install;
  facts.open_document = context.summary.open_document;
  facts.launch_program = context.summary.launch_program;
  facts.view_log = context.summary.view_log;
  facts.open_second_document = context.summary.open_document2;
  facts.document = setup.LaunchDocument;
  facts.program = setup.LaunchProgram;
  facts.second_document = setup.LaunchDocument2;
  SyncPathContext(context);
  for (const ExitLaunch& launch : PlanExitLaunches(facts)) {
    switch (launch.kind) {
      case ExitLaunch::Kind::kCommand:
        if (RunProcess(fs, launcher, launch.text, kRunInProgramFolder, String()) ==
            kRunNotStarted) {
          AppendLaunchFailure(context, "Failed to launch command: ", launch.text);
        }
        break;
      case ExitLaunch::Kind::kOpenDocument: {
        const String document = ExpandedAgainstInstallDir(context, launch.text);
        if (!OpenDocument(fs, launcher, document, String(), String(), String(), kShowNormal)) {
          AppendLaunchFailure(context, "Failed to open document: ", document);
        }
        break;
      }
      case ExitLaunch::Kind::kProgram: {
        String program = launch.text;
        ExpandPathVariables(program);
        if (RunProcess(fs, launcher, program, 0, context.install_dir) == kRunNotStarted) {
          AppendLaunchFailure(context, "Failed to launch app: ", program);
        }
        break;
      }
      case ExitLaunch::Kind::kViewLog: {
        const String log = InstallLogPath(context.install_dir, setup.UninstallSubdir);
        if (!OpenDocument(fs, launcher, log, String(), ParentFolder(context.own_path), String(),
                          kShowNormal)) {
          // No program is associated with the log's type: Notepad shows any text.
          const String notepad = "\"" + SystemProgram("notepad.exe") + "\" \"" + log + "\"";
          if (RunProcess(fs, launcher, notepad, 0, String()) == kRunNotStarted) {
            AppendLaunchFailure(context, "Failed to launch app: ", notepad);
          }
        }
        break;
      }
    }
  }
}

}  // namespace

void PhaseCompletion(InstallContext& context) {
  SetupData& setup = context.setup;
  const String& dir = context.install_dir;
  SyncPathContext(context);
  RunBatch(context, dir, setup.Flag(kFlagPostInstallBatchOption),
           BatchWithAdditions(setup.PostInstallBatch, context.command_line.batch_additions[1]),
           setup.Flag2(kFlag2LabelPostInstallBatch) ? "Post-Installation Batch" : "");

  const String& address = NotificationAddressFor(setup, KindOf(context));
  if (!address.empty()) RequestNotifyUrl(context, address);

  // The start menu shows the new shortcuts at once.
  PathVariables variables(DefaultSystemFacts(), context.path_context);
  NotifyFolderChanged(setup.ShortcutMode == 1 ? variables.SMProgramsAllDir()
                                              : variables.SMProgramsDir());

  // PhasePreparation clears this bit when the restore point could not be started, so no commit is
  // tried for it. The log is tested last: without one the commit still happens and just the
  // message is dropped.
  if (setup.Flag2(kFlag2RestorePoint) && !CommitRestorePoint() && context.log) {
    context.log->AppendText("Failed to commit restore point.\r\n");
  }
  // The final notice and its boxes belong to the installer window again.
  CloseProgressPage(context);
  if (!context.command_line.run_after_install.empty() && context.log) {
    context.log->AppendString("Launch on exit: " + context.command_line.run_after_install + "\r\n");
  }
  FinishRunLog(context);

  const bool restart = RestartChosen(context);
  RunBatch(context, dir, setup.Flag(kFlagExitBatchOption),
           BatchWithAdditions(setup.ExitBatch, context.command_line.batch_additions[2]), String());

  // Folders the installation left empty go; RemoveFolder keeps any with content.
  if (IsAbsolutePath(setup.SharedPath)) context.fs->RemoveFolder(setup.SharedPath);
  // An empty name would make this the installation directory itself, which has its own line below.
  // The subfolder goes first, since its parent cannot be empty while it exists.
  if (!setup.UninstallSubdir.empty()) context.fs->RemoveFolder(UninstallDataFolder(context));
  if (!dir.empty()) context.fs->RemoveFolder(dir);

  // This comes before the restart and the launches, so programs started below no longer run under
  // the changed setting. Clearing the flag tells later code that nothing is left to revert.
  if (setup.FsRedirectionDisabled) {
    RevertFsRedirection(context.fs_redirection_state);
    setup.FsRedirectionDisabled = false;
  }
  if (restart) {
    (context.launcher ? *context.launcher : SystemProcessLauncher()).Restart();
    return;
  }
  StartExitLaunches(context);
}

}  // namespace tess
