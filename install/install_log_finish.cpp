#include "install/install_log_finish.h"

namespace tess {

LogRecordResult AppendInstallLogRecord(InstallLog& log, FileSystem& fs, const String& log_path,
                                       const InstallLogHeader& header, const String& failures,
                                       const String& completion_caption) {
  if (log_path.empty()) return LogRecordResult::kNotWritten;
  FileObject file(fs);
  if (file.Open(log_path, kOpenOrCreate | kOpenShareRead, kAttrNormal) != FileError::kSuccess) {
    return LogRecordResult::kNotWritten;
  }
  if (!file.Seek(0, SeekOrigin::kEnd)) return LogRecordResult::kWriteFailed;
  // After the seek to the end the position equals the file's size, so 0 means a new or empty file
  // and no separator.
  const bool file_has_data = file.Position() != 0;
  bool written = file.WriteBlock(ComposeInstallLogHeader(header, file_has_data));
  // The first failure stops the later parts; what was already written stays in the file.
  written = written && log.CopyTo(file);
  written = written && file.WriteBlock(ComposeInstallLogTrailer(failures, completion_caption));
  file.Close();
  return written ? LogRecordResult::kWritten : LogRecordResult::kWriteFailed;
}

LogRecordResult FinishLog(InstallLog& log, FileSystem& fs, FinishLogRun& run, FinalNoticeUi& ui,
                          bool reinstall, bool notice, const String& failures) {
  LogRecordResult result = LogRecordResult::kNotWritten;
  const String log_path = InstallLogPath(run.header.install_dir, run.uninstall_subdir);
  bool view = false;

  FinishLogFacts facts;
  facts.notice_requested = notice;
  facts.automatic_mode = run.automatic_mode;
  facts.has_failures = !failures.empty();
  facts.product_flags = run.product_flags ? *run.product_flags : 0;
  facts.summary_has_other_offers = run.summary_has_other_offers;
  const FinishLogPlan plan = PlanFinishLog(facts);

  if (plan.withdraw_log_offer && run.product_flags) {
    *run.product_flags &= ~(uint64_t{1} << kFlagSummaryOffersLog);
  }
  switch (plan.notice) {
    case FinalNotice::kFailureQuestion:
      view = ui.AskFailureQuestion(FailureQuestionText(run.failure_question_format, log_path));
      break;
    case FinalNotice::kCompletionBox:
      ui.ShowCompletionBox();
      break;
    case FinalNotice::kSummaryPage:
      // The page's choices, viewing the log among them, are carried out with the
      // run's other launches at its very end; opening the log here as well would
      // open it twice.
      ui.ShowSummaryPage();
      break;
    case FinalNotice::kNone:
      break;
  }

  if (plan.write_log) {
    run.header.reinstall = reinstall;
    result =
        AppendInstallLogRecord(log, fs, log_path, run.header, failures, run.completion_caption);
  }
  // A log that could not be opened is not there to be viewed.
  if (result == LogRecordResult::kNotWritten) view = false;
  if (view) ui.ViewLog(log_path);
  log.CloseAndDelete();
  return result;
}

}  // namespace tess
