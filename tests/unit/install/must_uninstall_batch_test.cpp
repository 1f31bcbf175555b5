/*
 * Checks the batch that runs an old uninstaller, then the new setup, and finally deletes itself.
 * One test compares the composed text byte for byte. The others start it through a recording
 * launcher on a scratch drive, so no process runs. They look at the file as it stands when the
 * launcher is called, and at what remains after a failure.
 */
#include "install/must_uninstall_batch.h"

#include <gtest/gtest.h>

#include "system/recording_launcher.h"
#include "tests/unit/install/install_test_support.h"

namespace tess::testing {
namespace {

// A batch reads "%%" as one percent sign, hence the doubling. The line break inside the first
// command is dropped, so "del C:\x" stays a mere argument. The batch moves out of its folder
// first, because rd removes only an empty one. Those last steps share one line, since the
// interpreter could not read a further line from a file that has moved. In the second call byte E9
// becomes C3 A9, while the text after "|" is already UTF-8 and loses only that mark.
TEST(MustUninstallBatch, RunsBothCommandsLiterallyAndRemovesItself) {
  // "%" reaches the programs as typed, and a line end cannot start a command of its own.
  EXPECT_EQ(
      MustUninstallBatchText("\"C:\\100% Acme\\un.exe\" /u:\"Acme\"\r\ndel C:\\x",
                             "\"C:\\Setup\\setup.exe\" /a", "T:\\p\\utrri.bat", "T:\\p", true),
      "\"C:\\100%% Acme\\un.exe\" /u:\"Acme\"del C:\\x\r\n"
      "\"C:\\Setup\\setup.exe\" /a\r\n"
      "move /y \"T:\\p\\utrri.bat\" \"T:\\p.bat\" >nul 2>nul & rd \"T:\\p\" >nul 2>nul & "
      "del /f \"T:\\p.bat\" >nul 2>nul\r\n");
  // Engine texts in the ANSI code page arrive as UTF-8; the old systems' interpreter
  // removes the batch alone.
  EXPECT_EQ(MustUninstallBatchText("un\xe9.exe", "|s\xc3\xa9.exe", "b", "f", false),
            "un\xc3\xa9.exe\r\ns\xc3\xa9.exe\r\ndel \"b\"\r\n");
}

#if TESS_HAVE_SCRATCH_DRIVE
struct BatchBench {
  ScratchDrive drive;
  RecordingLauncher launcher;
  MustUninstallServices services;
  uint32_t folder_error = 0;

  BatchBench() {
    launcher.outcome.error = 0;
    services.fs = &drive.fs();
    services.launcher = &launcher;
    services.interpreter = "C:\\Windows\\System32\\cmd.exe";
    // A nonzero folder_error makes this step fail with that code. Otherwise the folder really is
    // created, so the batch can be written into it.
    services.create_private_folder = [this](String* folder) {
      if (folder_error) return folder_error;
      *folder = "T:\\Temp\\tessPRIVATE";
      drive.MakeFolder(*folder);
      return uint32_t{0};
    };
  }
};

TEST(MustUninstallBatch, StartsThePrivateBatchWithoutWaiting) {
  BatchBench b;
  std::string seen;
  // Reads the batch at the moment of the start, which proves that it was complete before the
  // interpreter was launched.
  b.launcher.on_start = [&](const ProcessStart&, ProcessOutcome&) {
    seen = b.drive.Read("T:\\Temp\\tessPRIVATE\\utrri.bat");
  };
  ASSERT_EQ(StartMustUninstallBatch(b.services, "un.exe /a", "setup.exe"), 0u);
  ASSERT_EQ(b.launcher.starts.size(), 1);
  EXPECT_FALSE(b.launcher.starts[0].wait);
  // After /c the interpreter strips the outer pair of quotes, and the inner pair keeps the path
  // together.
  EXPECT_EQ(
      b.launcher.starts[0].start.command_line,
      "\"C:\\Windows\\System32\\cmd.exe\" /e:10000 /c \"\"T:\\Temp\\tessPRIVATE\\utrri.bat\"\"");
  EXPECT_EQ(seen,
            "un.exe /a\r\nsetup.exe\r\n"
            "move /y \"T:\\Temp\\tessPRIVATE\\utrri.bat\" \"T:\\Temp\\tessPRIVATE.bat\" >nul "
            "2>nul & rd \"T:\\Temp\\tessPRIVATE\" >nul 2>nul & del /f "
            "\"T:\\Temp\\tessPRIVATE.bat\" >nul 2>nul\r\n");
}

TEST(MustUninstallBatch, LeavesNothingWhenItCannotStart) {
  {
    BatchBench b;
    b.launcher.outcome.error = syserr::kFileNotFound;
    b.launcher.on_start = [&](const ProcessStart&, ProcessOutcome& o) {
      b.drive.fs().SetLastError(o.error);
    };
    EXPECT_NE(StartMustUninstallBatch(b.services, "un.exe", "setup.exe"), 0u);
    // The private folder was made before the launch failed, so it has to be removed again along
    // with the batch.
    EXPECT_FALSE(b.drive.Exists("T:\\Temp\\tessPRIVATE"));
  }
  {
    // No private folder: no fallback to a shared one, nothing started.
    BatchBench b;
    b.folder_error = syserr::kAccessDenied;
    EXPECT_EQ(StartMustUninstallBatch(b.services, "un.exe", "setup.exe"), syserr::kAccessDenied);
    EXPECT_TRUE(b.launcher.starts.empty());
    EXPECT_EQ(b.drive.TempFileCount(), 0);
  }
}
#endif

}  // namespace
}  // namespace tess::testing
