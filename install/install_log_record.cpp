/*
 * Builds the texts around a run's log and decides how the run ends, without touching files or
 * windows. Header and trailer are composed separately because the temporary log is copied between
 * them. PlanFinishLog turns the run's facts into a notice and two decisions for the caller to
 * carry out.
 */
#include "install/install_log_record.h"

#include "core/safe_format.h"
#include "system/path.h"

namespace tess {

namespace {

bool FlagSet(uint64_t flags, int bit) { return ((flags >> bit) & 1) != 0; }

void AppendLine(String& out, const char* label, const String& value) {
  out.Append(label);
  out.Append(value);
  out.Append("\r\n");
}

}  // namespace

String InstallLogDate(const DateTime& when) { return FormatDateTime(when, kInstallLogDatePattern); }

String ComposeInstallLogHeader(const InstallLogHeader& header, bool file_has_data) {
  String out;
  if (file_has_data) out.Append(kInstallLogSeparator);
  AppendLine(out, "Installation log for: ", header.product_name);
  AppendLine(out, "Install date: ", header.install_date);
  if (header.uninstall_support) {
    AppendLine(out, "Install type: ", header.reinstall ? "Reinstall" : "New");
  }
  AppendLine(out, "Install location: ", header.install_dir);
  AppendLine(out, "Installer version: ", kInstallerVersion);
  if (!header.product_version.empty()) {
    AppendLine(out, "Product version: ", header.product_version);
  }
  if (!header.previous_version.empty()) {
    AppendLine(out, "Overwriting version: ", header.previous_version);
  }
  AppendLine(out, "Operating system: ", header.operating_system);
  out.Append("\r\n");
  return out;
}

String ComposeInstallLogTrailer(const String& failures, const String& completion_caption) {
  // When the copied log ends with CR LF, this one makes the blank line after it.
  String out = "\r\n";
  if (!failures.empty()) {
    out.Append(kFailureSummaryHeading);
    // Goes in as it stands: unlike the caption, it gets no line end here.
    out.Append(failures);
  } else {
    out.Append(completion_caption);
    out.Append("\r\n");
  }
  return out;
}

String InstallLogPath(const String& install_dir, const String& uninstall_subdir) {
  if (!IsAbsolutePath(install_dir)) return String();
  return JoinPath(JoinPath(install_dir, uninstall_subdir), kInstallLogName);
}

FinishLogPlan PlanFinishLog(const FinishLogFacts& facts) {
  FinishLogPlan plan;
  uint64_t flags = facts.product_flags;
  if (facts.notice_requested && !facts.automatic_mode) {
    // Failures are tested first, so kFlagNoFinalNotice does not suppress the failure question.
    if (facts.has_failures) {
      plan.notice = FinalNotice::kFailureQuestion;
    } else if (!FlagSet(flags, kFlagNoFinalNotice)) {
      if (!FlagSet(flags, kFlagAlwaysWriteLog)) {
        plan.withdraw_log_offer = true;
        // Cleared in the local copy too, so the choice below sees the offer as gone. With only bit
        // 57 set and no other offers, nothing is left to offer and the completion box replaces the
        // summary page.
        flags &= ~(uint64_t{1} << kFlagSummaryOffersLog);
      }
      const bool nothing_to_offer =
          !facts.summary_has_other_offers && !FlagSet(flags, kFlagSummaryOffersLog);
      // A required restart gives the completion box even when the summary page has offers.
      plan.notice = FlagSet(flags, kFlagRestartRequired) || nothing_to_offer
                        ? FinalNotice::kCompletionBox
                        : FinalNotice::kSummaryPage;
    }
  }
  // Decided outside the notice branch, so automatic and silent runs also write their log.
  plan.write_log = FlagSet(flags, kFlagAlwaysWriteLog) || facts.has_failures;
  return plan;
}

String FailureQuestionText(const String& message_format, const String& log_path) {
  return FormatUntrusted(message_format, {log_path});
}

}  // namespace tess
