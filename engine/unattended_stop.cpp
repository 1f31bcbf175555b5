#include "engine/unattended_stop.h"

#include "engine/finish_log_run.h"
#include "engine/install_context.h"
#include "install/install_log_finish.h"
#include "system/event_log.h"

namespace tess {
namespace {

constexpr int kFlagErrorBoxesWhenAutomatic = 35;

// The end of the log without any box or page: nobody is there to answer one.
class NoNoticeUi : public FinalNoticeUi {
 public:
  bool AskFailureQuestion(const String&) override { return false; }
  void ShowCompletionBox() override {}
  bool ShowSummaryPage() override { return false; }
  void ViewLog(const String&) override {}
};

}  // namespace

StopNotice PlanStopNotice(StopKind kind, bool automatic, bool conventional_exit_codes,
                          bool error_boxes_when_automatic) {
  StopNotice notice;
  notice.log = automatic && conventional_exit_codes;
  switch (kind) {
    case StopKind::kFatal:
      notice.box = !notice.log || error_boxes_when_automatic;
      break;
    case StopKind::kRefusal:
      notice.box = !automatic || error_boxes_when_automatic;
      break;
  }
  return notice;
}

StopNotice PlanStopNotice(const InstallContext& context, StopKind kind) {
  return PlanStopNotice(kind, context.automatic_mode, context.conventional_exit_codes,
                        context.setup.Flag(kFlagErrorBoxesWhenAutomatic));
}

void LogUnattendedStop(InstallContext& context, const String& text) {
  if (text.empty()) return;
  if (!context.uninstall_mode && context.log && context.log->IsOpen() && context.fs) {
    FinishLogRun run = MakeFinishLogRun(context);
    NoNoticeUi ui;
    String failures = context.error_report.text();
    failures.Append(text);
    failures.Append("\r\n\r\n");
    FinishLog(*context.log, *context.fs, run, ui, /*reinstall=*/false, /*notice=*/false, failures);
  }
  ReportToApplicationLog(context.product_name.empty() ? text : context.product_name + ": " + text);
}

}  // namespace tess
