// FinishLog: the end of an installation's log.
//
// Shows the final notice (when allowed), appends the run's record to "Install.LOG" when
// the package always wants the log or the run had failures, opens the log for the user
// when they asked for it, and finally closes and deletes the temporary log. Each step
// reports a failure in its result, so the log is deleted whatever they gave. The normal end of an
// installation calls it with the notice allowed; the crash handler calls it with reinstall and
// notice both false.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "install/install_log.h"
#include "install/install_log_record.h"
#include "system/file_layer.h"

namespace tess {

// The boxes and pages of the end of the run, and opening the log for the user.
class FinalNoticeUi {
 public:
  virtual ~FinalNoticeUi() = default;
  // Yes/No box with a question icon (caption: the language's failure caption); true
  // for Yes.
  virtual bool AskFailureQuestion(const String& text) = 0;
  // Information box with the completion text and caption.
  virtual void ShowCompletionBox() = 0;
  // The summary page; true when the user ticked its offer to view the log (which the
  // run's exit launches carry out, not FinishLog).
  virtual bool ShowSummaryPage() = 0;
  // Opens the log with the shell's default verb, or Notepad when that fails (after a
  // Yes to the failure question).
  virtual void ViewLog(const String& log_path) = 0;
};

// What FinishLog reads from the run.
struct FinishLogRun {
  InstallLogHeader header;  // its reinstall member is set from FinishLog's argument
  String uninstall_subdir;
  bool automatic_mode = false;
  // ProductFlags; the summary page's log offer (bit 57) is cleared here when no log is
  // going to be written for it.
  uint64_t* product_flags = nullptr;
  bool summary_has_other_offers = false;
  String failure_question_format;  // language message 40, one "%s" for the log path
  String completion_caption;       // language message 43
};

enum class LogRecordResult {
  kNotWritten,   // not wanted, or the file could not be opened
  kWriteFailed,  // opened, but a part of the record could not be written
  kWritten,
};

LogRecordResult FinishLog(InstallLog& log, FileSystem& fs, FinishLogRun& run, FinalNoticeUi& ui,
                          bool reinstall, bool notice, const String& failures);

// Appends the record to the file at log_path (opened or created, positioned at its
// end, shared for reading).
LogRecordResult AppendInstallLogRecord(InstallLog& log, FileSystem& fs, const String& log_path,
                                       const InstallLogHeader& header, const String& failures,
                                       const String& completion_caption);

}  // namespace tess
