// The record that each installation run appends to "Install.LOG", and the decisions of
// the end of the log. Pure functions over plain values; install_log_finish.h does the
// work.
//
// One record: a separator (only when the file already holds data), the header lines,
// the run's temporary log byte for byte, a blank line, and then either the failure
// summary or the completion caption.
#pragma once

#include <cstdint>

#include "core/date_time.h"
#include "core/string.h"

namespace tess {

inline constexpr char kInstallLogName[] = "Install.LOG";
inline constexpr char kInstallerVersion[] = "27.0.3";
// The date pattern of the "Install date: " line.
inline constexpr char kInstallLogDatePattern[] = "d-M-yy h:ii:ssap";
inline constexpr char kInstallLogSeparator[] =
    "\r\n\r\n**********************************************\r\n";
inline constexpr char kFailureSummaryHeading[] = "*** FAILURE SUMMARY ***\r\n";

// The facts the header lines show.
struct InstallLogHeader {
  String product_name;
  String install_date;  // already formatted with kInstallLogDatePattern
  // The package has uninstall support: only then is the install type shown.
  bool uninstall_support = false;
  bool reinstall = false;  // a previous installation was found at an existing location
  String install_dir;
  String product_version;   // line omitted when empty
  String previous_version;  // line omitted when empty
  String operating_system;
};

// The "Install date: " text of a moment (the caller passes the current local time).
String InstallLogDate(const DateTime& when);

// The separator (when file_has_data) and the header lines, ending with the blank line
// that precedes the temporary log.
String ComposeInstallLogHeader(const InstallLogHeader& header, bool file_has_data);

// What follows the temporary log: CR LF, then the failure summary when there were
// failures, else the completion caption and CR LF.
String ComposeInstallLogTrailer(const String& failures, const String& completion_caption);

// Where Install.LOG lies: the installation directory joined with the uninstall-data
// subfolder and the file name. Empty when the installation directory is not an absolute
// path (a crash before it is known): a relative path would put the record wherever the
// process's current directory happens to be.
String InstallLogPath(const String& install_dir, const String& uninstall_subdir);

// --- The end-of-run decisions.

// ProductFlags bits that the end of the log reads or changes.
inline constexpr int kFlagAlwaysWriteLog = 6;
inline constexpr int kFlagRestartRequired = 14;
inline constexpr int kFlagNoFinalNotice = 22;
inline constexpr int kFlagSummaryOffersLog = 57;

enum class FinalNotice {
  kNone,
  kFailureQuestion,  // Yes/No: view the log with its failures?
  kCompletionBox,    // information box: completion text and caption
  kSummaryPage,      // the wizard's summary page with its offers
};

struct FinishLogFacts {
  bool notice_requested = false;  // the caller allows a final notice
  bool automatic_mode = false;
  bool has_failures = false;
  uint64_t product_flags = 0;
  // The summary page has something else to offer: a file to open, a program to launch
  // or a second program.
  bool summary_has_other_offers = false;
};

struct FinishLogPlan {
  FinalNotice notice = FinalNotice::kNone;
  // Clear the summary page's offer to view the log (no log is written for it).
  bool withdraw_log_offer = false;
  bool write_log = false;
};

FinishLogPlan PlanFinishLog(const FinishLogFacts& facts);

// The failure question: the package's text with the log path for its one "%s".
String FailureQuestionText(const String& message_format, const String& log_path);

}  // namespace tess
