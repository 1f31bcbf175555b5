/*
 * Checks the installation log from its text to its place on disk. The first group needs no files:
 * it compares composed headers, dates, trailers and paths, and runs the end-of-run plan over a
 * table of facts. The second group works on a scratch drive, where log text first collects in a
 * temporary file and FinishLog then adds it, between a header and a trailer, to the permanent log.
 * A recording user interface notes which notices were shown and in what order. The log must be
 * created before text is appended, and FinishLog ends its use, so the fixture creates it again for
 * each run.
 */
#include "install/install_log.h"

#include <gtest/gtest.h>

#include "install/install_log_finish.h"
#include "install/install_log_record.h"
#include "install_test_support.h"

namespace tess {
namespace {

// Leaves the reinstall mark at its default, for which the header reads "Install type: New"; tests
// change single fields of their own copy.
InstallLogHeader SampleHeader() {
  InstallLogHeader header;
  header.product_name = "Widget";
  header.install_date = "5-Mar-2024 3:07:09p";
  header.uninstall_support = true;
  header.install_dir = "C:\\Program Files\\Widget";
  header.product_version = "2.1";
  header.previous_version = "2.0";
  header.operating_system = "Windows 10";
  return header;
}

TEST(InstallLogRecordTest, HeaderLinesAndTheirConditions) {
  InstallLogHeader full = SampleHeader();
  // With false as the second argument the text starts directly with the product line, as the first
  // record of a log file does.
  EXPECT_EQ(ComposeInstallLogHeader(full, false),
            "Installation log for: Widget\r\n"
            "Install date: 5-Mar-2024 3:07:09p\r\n"
            "Install type: New\r\n"
            "Install location: C:\\Program Files\\Widget\r\n"
            "Installer version: 27.0.3\r\n"
            "Product version: 2.1\r\n"
            "Overwriting version: 2.0\r\n"
            "Operating system: Windows 10\r\n\r\n");

  InstallLogHeader bare = SampleHeader();
  bare.uninstall_support = false;
  bare.reinstall = true;  // without uninstall support there is no install type at all
  bare.product_version.Clear();
  bare.previous_version.Clear();
  // With true the record is set off by two blank lines and a row of asterisks. The two cleared
  // versions lose their whole lines rather than leaving empty values.
  EXPECT_EQ(ComposeInstallLogHeader(bare, true),
            "\r\n\r\n**********************************************\r\n"
            "Installation log for: Widget\r\n"
            "Install date: 5-Mar-2024 3:07:09p\r\n"
            "Install location: C:\\Program Files\\Widget\r\n"
            "Installer version: 27.0.3\r\n"
            "Operating system: Windows 10\r\n\r\n");

  InstallLogHeader again = SampleHeader();
  again.reinstall = true;
  EXPECT_TRUE(ComposeInstallLogHeader(again, false).Contains("\r\nInstall type: Reinstall\r\n"));
}

TEST(InstallLogRecordTest, InstallDateText) {
  // Hour 15 becomes 3 with a "p", the day has no leading zero, and minutes and seconds keep two
  // digits.
  EXPECT_EQ(InstallLogDate(DateTime::Make(2024, 3, 5, 15, 7, 9)), "5-Mar-2024 3:07:09p");
  // Hour 0 is written as 12 with an "a", not as 0.
  EXPECT_EQ(InstallLogDate(DateTime::Make(2024, 12, 25, 0, 30, 0)), "25-Dec-2024 12:30:00a");
}

TEST(InstallLogRecordTest, TrailerAndPath) {
  EXPECT_EQ(ComposeInstallLogTrailer("", "Installation complete"), "\r\nInstallation complete\r\n");
  // Failures replace the completion text instead of preceding it, so a failed run never reads as
  // complete. The failure text is taken over with its own closing blank line.
  EXPECT_EQ(ComposeInstallLogTrailer("Bad C:\\x\r\nDenied\r\n\r\n", "Installation complete"),
            "\r\n*** FAILURE SUMMARY ***\r\nBad C:\\x\r\nDenied\r\n\r\n");

  EXPECT_EQ(InstallLogPath("C:\\App", "Uninstall"), "C:\\App\\Uninstall\\Install.LOG");
  // A backslash already at the end of the folder is not doubled, and an empty subfolder adds no
  // level.
  EXPECT_EQ(InstallLogPath("C:\\App\\", ""), "C:\\App\\Install.LOG");
  EXPECT_EQ(InstallLogPath("", "Uninstall"), "");  // not known yet (a crash)
  EXPECT_EQ(InstallLogPath("App", "Uninstall"), "");
}

TEST(InstallLogRecordTest, EndOfRunPlan) {
  // The flag constants are bit numbers, so each must be shifted into a mask before use.
  constexpr uint64_t kAlways = uint64_t{1} << kFlagAlwaysWriteLog;
  constexpr uint64_t kRestart = uint64_t{1} << kFlagRestartRequired;
  constexpr uint64_t kNoNotice = uint64_t{1} << kFlagNoFinalNotice;
  constexpr uint64_t kOffer = uint64_t{1} << kFlagSummaryOffersLog;
  // The first five values after the name are the facts given to the plan; the last three are the
  // notice, the withdrawal and the writing expected from it.
  struct Case {
    const char* name;
    bool notice, automatic, failures;
    uint64_t flags;
    bool other_offers;
    FinalNotice expected;
    bool withdraw, write;
  };
  // A log is written when there are failures or the always flag is set. With kOffer alone, a
  // success writes none, so its offer is withdrawn; the summary page then stays only if it has
  // something else to offer, otherwise the completion box takes its place. A required restart
  // forces the box even when both offers exist. Where no notice is wanted at all, the offer is
  // left alone, since no page will show it.
  const Case cases[] = {
      {"failures ask", true, false, true, 0, false, FinalNotice::kFailureQuestion, false, true},
      {"failures, automatic", true, true, true, 0, false, FinalNotice::kNone, false, true},
      {"crash handler", false, false, true, 0, false, FinalNotice::kNone, false, true},
      {"success, no log", true, false, false, kOffer, true, FinalNotice::kSummaryPage, true, false},
      {"success, log offered", true, false, false, kAlways | kOffer, false,
       FinalNotice::kSummaryPage, false, true},
      {"nothing to offer", true, false, false, kOffer, false, FinalNotice::kCompletionBox, true,
       false},
      {"restart wins", true, false, false, kAlways | kOffer | kRestart, true,
       FinalNotice::kCompletionBox, false, true},
      {"no final notice", true, false, false, kNoNotice | kOffer, true, FinalNotice::kNone, false,
       false},
      {"automatic success", true, true, false, kAlways, true, FinalNotice::kNone, false, true},
  };
  for (const Case& c : cases) {
    FinishLogFacts facts;
    facts.notice_requested = c.notice;
    facts.automatic_mode = c.automatic;
    facts.has_failures = c.failures;
    facts.product_flags = c.flags;
    facts.summary_has_other_offers = c.other_offers;
    const FinishLogPlan plan = PlanFinishLog(facts);
    EXPECT_EQ(plan.notice, c.expected) << c.name;
    EXPECT_EQ(plan.withdraw_log_offer, c.withdraw) << c.name;
    EXPECT_EQ(plan.write_log, c.write) << c.name;
  }
}

TEST(InstallLogRecordTest, FailureQuestionUsesThePackageTextSafely) {
  EXPECT_EQ(FailureQuestionText("Errors occurred. View %s?", "C:\\A\\Install.LOG"),
            "Errors occurred. View C:\\A\\Install.LOG?");
  // A translated text with more conversions than arguments reads nothing it was not given.
  EXPECT_EQ(FailureQuestionText("%s %s %d", "p"), "p %s %d");
}

#if TESS_HAVE_SCRATCH_DRIVE
TEST(InstallLogTest, AppendOperations) {
  testing::ScratchDrive drive;
  InstallLog log(drive.fs());
  // Without a file the text is discarded, not kept for later: the contents checked below begin
  // with "a".
  log.AppendText("dropped before the file exists\r\n");
  ASSERT_TRUE(log.Create());
  EXPECT_EQ(drive.TempFileCount(), 1);
  log.AppendText("a");
  log.AppendText(nullptr);
  // A null pointer ends the list, so "never" is not appended. A null given to AppendText just adds
  // nothing.
  log.AppendConcat({"b", "c", nullptr, "never"});
  log.AppendFormat("[%d:%s]", 7, "x");
  EXPECT_EQ(log.Contents(), "abc[7:x]");  // reading does not disturb later appends
  log.AppendString(String("d\0e", 3));
  log.AppendLine("line");
  // The explicit length keeps the zero byte in the comparison: 8 characters from before, 3 from
  // "d", zero and "e", and 6 for "line" with its line end make 17.
  EXPECT_EQ(log.Contents(), String("abc[7:x]d\0eline\r\n", 17));

  log.CloseAndDelete();
  EXPECT_EQ(drive.TempFileCount(), 0);
  // After deletion the log behaves as before its creation: appends are dropped and the contents
  // are empty.
  log.AppendText("dropped after the end");
  EXPECT_EQ(log.Contents(), "");
}

// Notes each call in one list, with the text or path it was given, so that a single comparison
// proves both which notices appeared and their order. The two switches are the answers the user
// would give.
class RecordingUi : public FinalNoticeUi {
 public:
  bool answer = false;
  bool view_from_summary = false;
  std::vector<std::string> calls;
  bool AskFailureQuestion(const String& text) override {
    calls.push_back("ask:" + text.str());
    return answer;
  }
  void ShowCompletionBox() override { calls.push_back("completion"); }
  bool ShowSummaryPage() override {
    calls.push_back("summary");
    return view_from_summary;
  }
  void ViewLog(const String& path) override { calls.push_back("view:" + path.str()); }
};

// Prepares a run whose log belongs in C:\App\Data, an existing folder. Tests adjust the flags, the
// run and the answers, then call Finish.
class FinishLogTest : public ::testing::Test {
 protected:
  FinishLogTest() : log_(drive_.fs()) {
    drive_.MakeFolder("C:\\App\\Data");
    run_.header = SampleHeader();
    run_.header.install_dir = "C:\\App";
    run_.uninstall_subdir = "Data";
    // The run gets the address, not the value, so FinishLog can clear the offer bit and the test
    // sees the change in flags_.
    run_.product_flags = &flags_;
    run_.failure_question_format = "Failures, see %s";
    run_.completion_caption = "Done";
  }

  // Starts a new temporary log with one line of activity each time, so a test may call it
  // repeatedly to imitate several installations into the same folder.
  LogRecordResult Finish(bool notice, const String& failures, bool reinstall = false) {
    log_.Create();
    log_.AppendText("Deleted file: C:\\App\\x\r\n");
    return FinishLog(log_, drive_.fs(), run_, ui_, reinstall, notice, failures);
  }

  // Must stay above log_, which is constructed from this drive's file system and has to be
  // destroyed before it.
  testing::ScratchDrive drive_;
  InstallLog log_;
  FinishLogRun run_;
  uint64_t flags_ = 0;
  RecordingUi ui_;
  const String log_path_ = "C:\\App\\Data\\Install.LOG";
};

TEST_F(FinishLogTest, AlwaysWrittenLogAppendsOneRecordPerRun) {
  flags_ = uint64_t{1} << kFlagAlwaysWriteLog;
  EXPECT_EQ(Finish(true, ""), LogRecordResult::kWritten);
  const std::string first = drive_.Read(log_path_);
  // The permanent log is exactly header, collected text and trailer; "Done" in the trailer is the
  // run's completion caption.
  EXPECT_EQ(first, (ComposeInstallLogHeader(run_.header, false) + "Deleted file: C:\\App\\x\r\n" +
                    "\r\nDone\r\n")
                       .str());
  EXPECT_EQ(drive_.TempFileCount(), 0);  // the temporary log is gone

  EXPECT_EQ(Finish(true, "", true), LogRecordResult::kWritten);
  const std::string both = drive_.Read(log_path_);
  ASSERT_GT(both.size(), first.size());
  // The earlier record must survive byte for byte, which shows that the second run appends rather
  // than rewrites.
  EXPECT_EQ(both.substr(0, first.size()), first);
  const std::string second = both.substr(first.size());
  // A search backwards from position 0 can only match at the start, so this tests a prefix: the
  // separator appears because the log already existed.
  EXPECT_EQ(second.rfind("\r\n\r\n**********************************************\r\n"
                         "Installation log for: Widget\r\n",
                         0),
            0u);
  EXPECT_NE(second.find("Install type: Reinstall\r\n"), std::string::npos);
  EXPECT_TRUE(ui_.calls == std::vector<std::string>({"completion", "completion"}));
}

TEST_F(FinishLogTest, SuccessWithoutAlwaysFlagLeavesNoLogAndWithdrawsTheOffer) {
  flags_ = uint64_t{1} << kFlagSummaryOffersLog;
  run_.summary_has_other_offers = true;
  EXPECT_EQ(Finish(true, ""), LogRecordResult::kNotWritten);
  EXPECT_FALSE(drive_.Exists(log_path_));
  // The offer was the only bit set, so 0 means it was withdrawn through the pointer in the run.
  // The other offer keeps the summary page.
  EXPECT_EQ(flags_, 0u);
  EXPECT_TRUE(ui_.calls == std::vector<std::string>({"summary"}));
}

TEST_F(FinishLogTest, SummaryViewLogChoiceIsLeftToTheExitLaunches) {
  // The run's exit launches open the log the summary page's tick asks for; FinishLog
  // opening it too would show it twice.
  flags_ = uint64_t{1} << kFlagSummaryOffersLog | uint64_t{1} << kFlagAlwaysWriteLog;
  for (bool ticked : {false, true}) {
    ui_.calls.clear();
    ui_.view_from_summary = ticked;
    EXPECT_EQ(Finish(true, ""), LogRecordResult::kWritten);
    EXPECT_TRUE(ui_.calls == std::vector<std::string>({"summary"})) << ticked;
  }
}

TEST_F(FinishLogTest, FailuresAreWrittenAndOpenedOnYes) {
  // Stands for the user answering yes to the question whether to view the log.
  ui_.answer = true;
  EXPECT_EQ(Finish(true, "Cannot write C:\\App\\y\r\nDenied\r\n\r\n"), LogRecordResult::kWritten);
  const std::string text = drive_.Read(log_path_);
  const std::string tail =
      "\r\n*** FAILURE SUMMARY ***\r\nCannot write C:\\App\\y\r\nDenied\r\n\r\n";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  // The question comes first, and the view call carries the same path that the question named.
  EXPECT_TRUE(ui_.calls == std::vector<std::string>({"ask:Failures, see " + log_path_.str(),
                                                     "view:" + log_path_.str()}));
}

TEST_F(FinishLogTest, AnswerNoOrAutomaticModeWritesWithoutOpening) {
  EXPECT_EQ(Finish(true, "x\r\n\r\n"), LogRecordResult::kWritten);
  run_.automatic_mode = true;
  ui_.answer = true;
  EXPECT_EQ(Finish(true, "x\r\n\r\n"), LogRecordResult::kWritten);
  // The first run asked and got no. The second adds no call although the answer is now yes,
  // because automatic mode does not ask.
  EXPECT_TRUE(ui_.calls == std::vector<std::string>({"ask:Failures, see " + log_path_.str()}));
}

TEST_F(FinishLogTest, UnopenableLogIsNeitherWrittenNorViewed) {
  // This folder was never made, and FinishLog does not make it, so the permanent log cannot be
  // opened.
  run_.uninstall_subdir = "Missing";
  ui_.answer = true;
  EXPECT_EQ(Finish(true, "x\r\n\r\n"), LogRecordResult::kNotWritten);
  ASSERT_EQ(ui_.calls.size(), 1u);  // asked, but nothing to open
  // The temporary log is removed even though its text could not be carried over.
  EXPECT_EQ(drive_.TempFileCount(), 0);
}

#endif  // TESS_HAVE_SCRATCH_DRIVE

}  // namespace
}  // namespace tess
