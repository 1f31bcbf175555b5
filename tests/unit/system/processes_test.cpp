/*
 * Checks how run flags, command lines and launcher results turn into process starts, return codes
 * and last-error values. Table tests feed plain values to the mapping functions, while the path
 * tests resolve command lines against files written into a test folder. Starts and shell opens go
 * through a RecordingLauncher, which keeps the requests and answers with the outcome set on it. A
 * test therefore sets the outcome first, makes the call, then reads the result, the recorded
 * requests and the last error held by the folder's file system.
 */
#include "system/processes.h"

#include <gtest/gtest.h>

#include "system/recording_launcher.h"
#include "tests/unit/system/file_test_support.h"

namespace tess {
namespace {

using testing::FileTestFolder;

// When several show flags are given, maximized beats minimized and minimized beats hidden; high
// priority beats idle in the same way. kNormalPriority is part of every expected creation value,
// so the other bits are added to it and do not replace it.
TEST(RunProcessFlags, ShowAndPriorityFollowTheFlagsWithTheirPrecedence) {
  struct Case {
    uint32_t flags;
    int show;
    uint32_t creation;
  } cases[] = {
      {0, kShowDefault, kNormalPriority},
      {kRunHidden | kRunWait, kShowHide, kNormalPriority},
      {kRunHidden | kRunMinimized, kShowMinimize, kNormalPriority},
      {kRunHidden | kRunMinimized | kRunMaximized, kShowMaximized, kNormalPriority},
      {kRunIdlePriority, kShowDefault, kNormalPriority | kIdlePriority},
      {kRunIdlePriority | kRunHighPriority, kShowDefault, kNormalPriority | kHighPriority},
      {kRunNewConsole, kShowDefault, kNormalPriority | kCreateNewConsole},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShowCommandFor(c.flags), c.show) << std::hex << c.flags;
    EXPECT_EQ(CreationFlagsFor(c.flags), c.creation) << std::hex << c.flags;
  }
}

// A folder with a planted "Program.exe" at the top and the real program below a folder
// with blanks in its name.
class ProgramPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.Write("Program.exe", "decoy");
    // The parent folder has to exist before App is created in it. Cutting the real path at the
    // blank in "Program Files" and adding ".exe" gives the decoy's path.
    folder.fs().CreateFolder(folder.Path("Program Files"));
    folder.fs().CreateFolder(folder.Path("Program Files\\App"));
    folder.Write("Program Files\\App\\run.exe", "program");
    folder.Write("Program Files\\App\\tool", "program without extension");
  }
  FileTestFolder folder;
};

// For "run.exe 7 8" the program is the part up to the first argument, because the longer texts
// ending in "7" or "8" name no file. A quoted program is taken as quoted: when it does not exist
// the result is empty, with no shorter guess.
TEST_F(ProgramPathTest, FindsTheLongestExistingProgramNotAPlantedPrefix) {
  const String app = folder.Path("Program Files\\App\\run.exe");
  struct Case {
    String command;
    String program;
  } cases[] = {
      {folder.Path("Program Files\\App\\run.exe"), app},
      {folder.Path("Program Files\\App\\run.exe 7 8"), app},
      {folder.Path("Program Files\\App\\run"), app},
      // ".exe" is added to the whole text only: a prefix so completed is the decoy.
      {folder.Path("Program Files\\App\\run 7"), ""},
      {folder.Path("Program Files\\App x"), ""},
      {"\"" + app + "\" 7", app},
      {"  \"" + app + "\"", app},
      {folder.Path("Program Files\\App\\tool --x"), folder.Path("Program Files\\App\\tool")},
      // A folder is not a program; a name without a path is the system's to find.
      {folder.Path("Program Files\\App"), ""},
      {"notepad.exe readme.txt", ""},
      {"\"" + folder.Path("missing.exe") + "\" 1", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgramOfCommandLine(folder.fs(), c.command), c.program) << c.command.c_str();
  }
}

TEST_F(ProgramPathTest, PlannedStartNamesTheProgramAndItsFolder) {
  ProcessStart start;
  const String command = folder.Path("Program Files\\App\\run.exe 7");
  ASSERT_TRUE(PlanProcessStart(folder.fs(), command, kRunInProgramFolder, "", &start));
  EXPECT_EQ(start.application, folder.Path("Program Files\\App\\run.exe"));
  // The command line stays whole, program included; the application is given beside it and does
  // not shorten it.
  EXPECT_EQ(start.command_line, command);
  EXPECT_EQ(start.working_dir, folder.Path("Program Files\\App"));
  // A given working directory wins; without the flag none is made up.
  ASSERT_TRUE(PlanProcessStart(folder.fs(), command, kRunInProgramFolder, "D:\\w", &start));
  EXPECT_EQ(start.working_dir, "D:\\w");
  // The same start object is used again, so this also shows that the "D:\\w" of the previous plan
  // is cleared.
  ASSERT_TRUE(PlanProcessStart(folder.fs(), command, 0, "", &start));
  EXPECT_EQ(start.working_dir, "");
}

TEST_F(ProgramPathTest, UnquotedPathWithBlanksAndNoProgramIsNotLeftToTheSystemsSearch) {
  RecordingLauncher launcher;
  const String command = folder.Path("Program Files\\Gone\\run.exe 7");
  // The failure is found before the launcher is asked, so the error must come from RunProcess
  // itself and no start is recorded.
  EXPECT_EQ(RunProcess(folder.fs(), launcher, command, kRunWait, ""), kRunNotStarted);
  EXPECT_EQ(folder.fs().LastError(), syserr::kFileNotFound);
  EXPECT_TRUE(launcher.starts.empty());
  // A bare name goes to the system as it is.
  launcher.outcome.exit_code_read = true;
  EXPECT_EQ(RunProcess(folder.fs(), launcher, "notepad.exe x", kRunWait, ""), 0u);
  ASSERT_EQ(launcher.starts.size(), 1u);
  EXPECT_EQ(launcher.starts[0].start.application, "");
}

TEST(RunProcess, ResultsForWaitingNotWaitingAndFailing) {
  FileTestFolder folder;
  RecordingLauncher launcher;
  launcher.outcome.exit_code_read = true;
  launcher.outcome.exit_code = 7;
  // The exit code 7 comes back unchanged because the run was waited for and the code could be
  // read.
  EXPECT_EQ(RunProcess(folder.fs(), launcher, "x.exe", kRunWait | kRunPumpMessages, ""), 7u);
  EXPECT_TRUE(launcher.starts[0].wait);
  EXPECT_TRUE(launcher.starts[0].pump);
  // The outcome still holds 7, but a run that is not waited for has no exit code to give.
  EXPECT_EQ(RunProcess(folder.fs(), launcher, "x.exe", 0, ""), kRunNoExitCode);
  EXPECT_FALSE(launcher.starts[1].wait);
  launcher.outcome.exit_code_read = false;
  EXPECT_EQ(RunProcess(folder.fs(), launcher, "x.exe", kRunWait, ""), kRunNoExitCode);

  // An empty command fails before the launcher is reached, so the count below stays at the three
  // earlier starts.
  EXPECT_EQ(RunProcess(folder.fs(), launcher, "", kRunWait, ""), kRunNotStarted);
  EXPECT_EQ(launcher.starts.size(), 3u);

  // From here the launcher itself fails; its error must arrive as the last error, and a message
  // appears only with kRunShowFailure.
  launcher.outcome.error = syserr::kFileNotFound;
  EXPECT_EQ(RunProcess(folder.fs(), launcher, "gone.exe", kRunWait, ""), kRunNotStarted);
  EXPECT_EQ(folder.fs().LastError(), syserr::kFileNotFound);
  EXPECT_TRUE(launcher.failures_shown.empty());
  EXPECT_EQ(RunProcess(folder.fs(), launcher, "gone.exe", kRunShowFailure, ""), kRunNotStarted);
  ASSERT_EQ(launcher.failures_shown.size(), 1u);
  EXPECT_EQ(launcher.failures_shown[0], "Unable to create process:\r\ngone.exe");
}

TEST(OpenDocument, OneShellCallAndNoRetryWithElevation) {
  FileTestFolder folder;
  RecordingLauncher launcher;
  EXPECT_TRUE(OpenDocument(folder.fs(), launcher, "C:\\a.txt", "", "", "", kShowNormal));
  EXPECT_EQ(folder.fs().LastError(), 0u);
  for (const char* verb : {"", "open", "edit"}) {
    // Cleared on each pass so that the size below counts the calls of one verb; a second entry
    // would be a retry.
    launcher.opens.Clear();
    launcher.shell_result = 5;  // access denied
    EXPECT_FALSE(OpenDocument(folder.fs(), launcher, "C:\\a.txt", "", "", verb, kShowNormal));
    ASSERT_EQ(launcher.opens.size(), 1u) << verb;
    EXPECT_EQ(launcher.opens[0].verb, verb);
  }
  EXPECT_EQ(folder.fs().LastError(), 5u);
  launcher.opens.Clear();
  EXPECT_FALSE(OpenDocument(folder.fs(), launcher, "", "", "", "", kShowNormal));
  EXPECT_EQ(folder.fs().LastError(), syserr::kInvalidName);
  EXPECT_TRUE(launcher.opens.empty());
}

// A nonzero shell result decides alone: 31 gives 1155 even with 193 as last error. Only for result
// 0 does the last error count, so 0 with 14 gives 14, and 0 with 0 falls back to 8.
TEST(OpenDocument, TheShellsResultNamesTheCauseNotALeftoverLastError) {
  struct Case {
    intptr_t result;
    uint32_t last_error, error;
  } cases[] = {
      {31, 193, 1155},  // no association, whatever else the thread's last error says
      {27, 0, 1155},   {26, 0, 32}, {29, 0, 1156}, {32, 0, 1157},
      {2, 193, 2},     {5, 0, 5},   {0, 14, 14},   {0, 0, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShellOpenError(c.result, c.last_error), c.error) << c.result;
  }
}

// On NT the COMSPEC text is ignored, and a system folder that already ends in a backslash gets no
// second one. On old systems the system folder is ignored, and a blank COMSPEC falls back to the
// bare "command.com".
TEST(CommandInterpreter, SystemFolderOnNtComspecOnlyOnOldSystems) {
  struct Case {
    bool nt;
    const char* system_dir;
    const char* comspec;
    const char* interpreter;
  } cases[] = {
      {true, "C:\\Windows\\system32", "C:\\evil\\cmd.exe", "C:\\Windows\\system32\\cmd.exe"},
      {true, "C:\\Windows\\system32\\", "", "C:\\Windows\\system32\\cmd.exe"},
      {true, "", "", "cmd.exe"},
      {false, "C:\\WINDOWS\\SYSTEM", "C:\\WINDOWS\\COMMAND.COM", "C:\\WINDOWS\\COMMAND.COM"},
      {false, "C:\\WINDOWS\\SYSTEM", " ", "command.com"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandInterpreterFor(c.nt, c.system_dir, c.comspec), c.interpreter) << c.comspec;
  }
}

}  // namespace
}  // namespace tess
