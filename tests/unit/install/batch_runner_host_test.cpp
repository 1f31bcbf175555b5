// The batch runner against a recording launcher on a scratch drive: the launcher
// plays the interpreter, reading the batch file while it "runs" and writing output.
#include <gtest/gtest.h>

#include <cstring>

#include "install/batch_runner.h"
#include "install/install_log.h"
#include "install_test_support.h"
#include "system/private_folder.h"
#include "system/processes.h"
#include "system/recording_launcher.h"

namespace tess {
namespace {

// The quoted path that follows `marker` in a command line.
String QuotedAfter(const String& command, const char* marker) {
  // The marker has to end with the opening quote, since the path is taken from just behind it up
  // to the next quote. Without the marker the result is empty, which the tests read as no
  // redirection.
  int32_t at = command.Find(marker);
  if (at < 0) return String();
  at += static_cast<int32_t>(std::strlen(marker));
  return command.Mid(at, command.FindByte('"', at) - at);
}

// Wires RunBatch to a scratch drive and a recording launcher. What the launcher sees during a
// start is kept in members, because the batch file is gone once RunBatch returns. A test may
// change the services, the output or the failure flag between calls.
class BatchRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.MakeFolder("C:\\App");
    services.fs = &drive.fs();
    services.launcher = &launcher;
    services.interpreter = "C:\\Windows\\system32\\cmd.exe";
    services.variables = [](const String& directory) {
      // The ampersand and the percent sign are there to show that values are escaped on their way
      // into the file.
      return Vector<BatchVariable>{{"InstallDir", directory}, {"ProductName", "Tom & Jerry 100%"}};
    };
    services.create_private_folder = [this](String* folder) {
      // Fails before recording a folder, so an entry in private_folders means that creation was
      // really tried.
      if (private_folder_fails) return syserr::kAccessDenied;
      uint32_t error = CreatePrivateTempFolder(drive.fs(), folder);
      private_folders.push_back(*folder);
      return error;
    };
    services.show_error = [this](const String& text) { boxes.push_back(text); };
    launcher.outcome.exit_code_read = true;
    // Runs inside the launcher's start, the one moment when the batch file must exist and be held.
    launcher.on_start = [this](const ProcessStart& start, ProcessOutcome&) {
      // The two quotes after /c are the outer pair's opening quote and that of the path.
      batch_path = QuotedAfter(start.command_line, "/c \"\"");
      output_path = QuotedAfter(start.command_line, "> \"");
      ReadWholeFile(drive.fs(), batch_path, &batch_seen);
      // Another program cannot change the batch while it runs.
      std::unique_ptr<FileHandle> writer;
      OpenRequest write;
      write.write = true;
      // Sharing is granted in full, so a refusal can come just from the handle the runner holds.
      write.share_read = write.share_write = true;
      writer_error = drive.fs().Open(batch_path, write, &writer);
      if (!output_path.empty() && !output.empty()) {
        // Takes the place of the interpreter's redirection, and writes nothing when the runner
        // asked for no output file.
        AppendToFile(drive.fs(), output_path, output.data(), output.length());
      }
    };
  }

  testing::ScratchDrive drive;
  RecordingLauncher launcher;
  BatchServices services;
  bool private_folder_fails = false;
  Vector<String> private_folders;
  Vector<String> boxes;
  String batch_path, output_path, batch_seen, output;
  uint32_t writer_error = 0;
};

TEST_F(BatchRunnerTest, RunsAPrivateUnpredictableFileInTheWorkingDirectoryAndLeavesNothing) {
  // Counted before the run, so that a leftover batch file or folder shows up as a difference
  // afterwards.
  const int temp_before = drive.TempFileCount();
  ASSERT_TRUE(RunBatch(services, "C:\\App", false, "echo %ProductName%\npause", ""));

  ASSERT_EQ(launcher.starts.size(), 1u);
  const ProcessStart& start = launcher.starts[0].start;
  EXPECT_TRUE(launcher.starts[0].wait);
  EXPECT_TRUE(launcher.starts[0].pump);
  EXPECT_EQ(start.show, kShowDefault);
  EXPECT_EQ(start.working_dir, "C:\\App");
  EXPECT_EQ(start.application, "");  // the interpreter does not exist on the scratch drive
  EXPECT_TRUE(start.command_line.StartsWith("\"C:\\Windows\\system32\\cmd.exe\" /e:10000 /c \"\""));
  // The file lay in the private folder, under a name of its own.
  ASSERT_EQ(private_folders.size(), 1u);
  EXPECT_TRUE(private_folders[0].StartsWith("T:\\Temp\\tess"));
  EXPECT_TRUE(batch_path.StartsWith((private_folders[0] + "\\tb").c_str()));
  EXPECT_TRUE(batch_path.EndsWith(".bat"));
  // The value's percent sign is doubled, while %ProductName% in the commands is left for the
  // interpreter. The pause line stays, since neither the hide option nor automatic mode is on.
  EXPECT_EQ(batch_seen,
            "@echo off\r\nSET \"InstallDir=C:\\App\"\r\nSET \"ProductName=Tom & Jerry 100%%\"\r\n"
            "echo %ProductName%\r\npause\r\n");
  EXPECT_EQ(writer_error, syserr::kSharingViolation);
  EXPECT_EQ(output_path, "");
  EXPECT_EQ(drive.TempFileCount(), temp_before);
  EXPECT_FALSE(drive.Exists("C:\\App\\SETUPBAT.BAT"));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(BatchRunnerTest, OptionHidesTheConsoleAndDropsPauseLikeAutomaticMode) {
  // The third argument hides the console. A pause in a hidden console would wait for a key nobody
  // can press, so the line is dropped.
  ASSERT_TRUE(RunBatch(services, "C:\\App", true, "echo a\r\n@pause\r\n", ""));
  EXPECT_EQ(launcher.starts[0].start.show, kShowHide);
  EXPECT_TRUE(batch_seen.EndsWith("echo a\r\n")) << batch_seen.c_str();
  services.automatic = true;
  ASSERT_TRUE(RunBatch(services, "C:\\App", false, "echo b\r\nPAUSE", ""));
  // Automatic mode drops the pause line as well but leaves the console visible, so the two effects
  // are not tied together.
  EXPECT_EQ(launcher.starts[1].start.show, kShowDefault);
  EXPECT_TRUE(batch_seen.EndsWith("echo b\r\n")) << batch_seen.c_str();
}

TEST_F(BatchRunnerTest, LabelledOutputGoesIntoTheLogOnlyWhenThereIsSome) {
  InstallLog log(drive.fs());
  ASSERT_TRUE(log.Create());
  services.log = &log;
  const int temp_before = drive.TempFileCount();
  output = "line 1\r\nline 2 \r\n\r\n";
  ASSERT_TRUE(RunBatch(services, "C:\\App", false, "echo x", "Pre-Installation Batch"));
  EXPECT_TRUE(output_path.StartsWith((private_folders[0] + "\\to").c_str())) << output_path.c_str();
  EXPECT_EQ(log.Contents(), "\r\nRunning Pre-Installation Batch...\r\nline 1\r\nline 2\r\n\r\n");
  // Output of blanks counts as none, and then even the heading with the label is left out of the
  // log.
  output = " \r\n";
  ASSERT_TRUE(RunBatch(services, "C:\\App", false, "echo x", "Upgrade Batch"));
  EXPECT_EQ(log.Contents(), "\r\nRunning Pre-Installation Batch...\r\nline 1\r\nline 2\r\n\r\n");
  // Without a label nothing is captured.
  ASSERT_TRUE(RunBatch(services, "C:\\App", false, "echo x", ""));
  EXPECT_EQ(output_path, "");
  EXPECT_EQ(drive.TempFileCount(), temp_before);
}

TEST_F(BatchRunnerTest, WithoutAPrivateFolderAPlantedFileInTheDirectoryIsReplacedAndHeld) {
  private_folder_fails = true;
  // The fallback name is fixed, so a file may already lie there. Its content must not run, and the
  // file is removed with the batch afterwards.
  drive.Write("C:\\App\\SETUPBAT.BAT", "echo planted");
  ASSERT_TRUE(RunBatch(services, "C:\\App", false, "echo ours", ""));
  EXPECT_EQ(batch_path, "C:\\App\\SETUPBAT.BAT");
  EXPECT_TRUE(batch_seen.EndsWith("echo ours\r\n"));
  EXPECT_EQ(writer_error, syserr::kSharingViolation);
  EXPECT_FALSE(drive.Exists("C:\\App\\SETUPBAT.BAT"));
}

TEST_F(BatchRunnerTest, FailuresShowTheirBoxOutsideAutomaticMode) {
  private_folder_fails = true;
  // The private folder is refused and the fallback directory does not exist, so both places for
  // the file fail and no process is started.
  EXPECT_FALSE(RunBatch(services, "C:\\Missing", false, "echo x", ""));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(
      boxes[0].StartsWith("Unable to create batch file \"C:\\Missing\\SETUPBAT.BAT\".\r\n\r\n"))
      << boxes[0].c_str();
  EXPECT_TRUE(launcher.starts.empty());

  private_folder_fails = false;
  // The callback would look for files of a process that never started, so it is taken out before
  // the launcher is told to fail.
  launcher.on_start = nullptr;
  launcher.outcome.error = syserr::kFileNotFound;
  EXPECT_FALSE(RunBatch(services, "C:\\App", false, "echo x", ""));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(boxes[1].StartsWith("Unable to launch batch file \"T:\\Temp\\tess"))
      << boxes[1].c_str();
  // The batch file was written before the failed start and still has to be removed.
  EXPECT_EQ(drive.TempFileCount(), 0);

  services.automatic = true;
  // Automatic mode silences the box, not the result. The call still returns false and the count
  // stays at two.
  EXPECT_FALSE(RunBatch(services, "C:\\App", false, "echo x", ""));
  EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(BatchRunnerTest, ABlankBatchWritesAndStartsNothing) {
  // A blank batch is a success, even with a label, and returns before a private folder is made.
  EXPECT_TRUE(RunBatch(services, "C:\\App", false, " \r\n\t\n", "Reinstall Batch"));
  EXPECT_TRUE(launcher.starts.empty());
  EXPECT_TRUE(private_folders.empty());
}

}  // namespace
}  // namespace tess
