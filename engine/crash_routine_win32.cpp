// The installer's crash routine: the report goes into the log and, in an interactive
// run, into the report dialog, from which the user may send it. The run then ends
// with exit code 1, as every failed installation does.
#include <windows.h>

#include "crash/crash_dialog.h"
#include "crash/crash_facts.h"
#include "crash/crash_handler.h"
#include "crash/crash_report.h"
#include "crash/crash_sender.h"
#include "engine/crash_routine.h"
#include "engine/finish_log_run.h"
#include "engine/install_context.h"
#include "install/install_log_finish.h"
#include "system/path.h"

namespace tess {
namespace {

uint32_t g_main_thread_id = 0;

// The log's end without any box: a crash shows only its own dialog.
class SilentFinalNoticeUi : public FinalNoticeUi {
 public:
  bool AskFailureQuestion(const String&) override { return false; }
  void ShowCompletionBox() override {}
  bool ShowSummaryPage() override { return false; }
  void ViewLog(const String&) override {}
};

bool InstallerCrashRoutine(const CrashRecord& record, void*) {
  ForcedCrashPoint("crash handler");
  InstallContext& context = Context();
  ReportSettings settings;
  settings.vendor_name = context.setup.Extensions.crash_vendor_name;
  settings.sender_address = context.setup.Extensions.crash_sender_address;
  settings.endpoint = context.setup.Extensions.crash_report_endpoint;
  const String report =
      BuildCrashReport(record, GatherCrashFacts(record, g_main_thread_id), settings);
  context.error_report.Append("\r\n\r\nINSTALLER CRASHED!\r\n");
  context.error_report.Append(report);
  if (context.log && context.fs) {
    FinishLogRun run = MakeFinishLogRun(context);
    SilentFinalNoticeUi ui;
    FinishLog(*context.log, *context.fs, run, ui, /*reinstall=*/false, /*notice=*/false,
              context.error_report.text());
  }
  // An unattended run must not wait for a person.
  if (!context.automatic_mode) {
    // The dialog sends the report itself, so it can say when nothing could be sent.
    ShowCrashDialog(
        report, settings,
        LastPathComponent(context.own_path.empty() ? context.module_path : context.own_path));
  }
  TerminateProcess(GetCurrentProcess(), 1);
  return false;
}

}  // namespace

void InstallInstallerCrashHandler() {
  g_main_thread_id = GetCurrentThreadId();
  InstallCrashHandler(InstallerCrashRoutine);
}

}  // namespace tess
