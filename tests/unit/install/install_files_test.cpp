/*
 * Runs InstallFiles over small archives built in memory and checks what it leaves on a scratch
 * drive. A test builds records with Record and packs them with MakeArchive, takes a job from its
 * FileInstallDrive, adjusts the job or the drive's setup, then runs the job. Afterwards it reads
 * the results back from the drive: file contents and times, the install log, the uninstall list,
 * the error report and the lists of installed items. The setup's ProductFlags carry input into the
 * run and also a result out of it, the reboot flag. Drives are made anew for each case, so cases
 * share no files; the fatal-error state is reset by hand before each damaged archive.
 */
#include "install/install_files.h"

#include <gtest/gtest.h>

// These tests run on a scratch drive of the host file system.
#if !defined(_WIN32)

#include "install/file_times.h"
#include "install_files_test.h"
#include "install_test_support.h"
#include "package/package_result.h"

namespace tess {
namespace {

using testing::ArchiveFile;
using testing::FatalTextOf;
using testing::FileInstallDrive;
using testing::MakeArchive;
using testing::Mode;
using testing::Record;
using testing::TestArchive;

// The three dates must keep the order kOlder, kRecordDate, kNewer, since the date tests compare
// them. kRecordDate must also equal the date Record() gives when none is passed: the locked-file
// test passes none and still expects this one.
constexpr StoredDateTime kRecordDate{2020, 6, 15, 12, 0, 0};
constexpr StoredDateTime kOlder{2019, 1, 1, 0, 0, 0};
constexpr StoredDateTime kNewer{2021, 1, 1, 0, 0, 0};
// The 1 is widened to 64 bits before the shift because Bit(32) is used below; shifting a 32-bit 1
// that far would be undefined.
constexpr uint64_t Bit(int n) { return uint64_t{1} << n; }

// State of the destination before the run. kNone means no file at all; kReadOnly is a file with
// the older date plus the read-only attribute.
enum class Seed { kNone, kOlder, kNewer, kSame, kReadOnly };

// Each row is one run with one record whose content is "new" against a destination that, if
// seeded, holds "old". The content left afterwards therefore tells whether the record was written.
TEST(InstallFiles, OverwriteModesAndTestsDecideAgainstSeededDestinations) {
  struct Case {
    const char* what;
    FileKind kind;
    int32_t mode;
    const char* record_version;
    StoredDateTime record_date;
    Seed seed;
    const char* existing_version;
    uint64_t flags;
    const char* log;   // the whole install log; %s stands for the destination
    const char* left;  // content afterwards ("" for no file)
    bool listed;       // the destination is in the uninstall list
    bool reported;     // an error report entry was made
  } cases[] = {
      {"app file replaces whatever is there", FileKind::kAppFile, 0, "", kRecordDate, Seed::kNewer,
       "", 0, "", "new", true, false},
      {"never writes", FileKind::kAppFile, Mode(OverwriteMode::kNever), "", kRecordDate,
       Seed::kOlder, "", 0, "", "old", false, false},
      {"only if present, absent", FileKind::kAppFile, Mode(OverwriteMode::kOnlyIfPresent), "",
       kRecordDate, Seed::kNone, "", 0,
       "%s was not installed because it does not already exist.\r\n", "", false, false},
      {"only if present, present", FileKind::kAppFile, Mode(OverwriteMode::kOnlyIfPresent), "",
       kRecordDate, Seed::kOlder, "", 0, "", "new", true, false},
      {"only if absent, present: still the product's", FileKind::kAppFile,
       Mode(OverwriteMode::kOnlyIfAbsent), "", kRecordDate, Seed::kOlder, "", 0,
       "%s was not installed because it already exists.\r\n", "old", true, false},
      {"unless newer, newer", FileKind::kAppFile, Mode(OverwriteMode::kUnlessExistingNewer), "",
       kRecordDate, Seed::kNewer, "", 0,
       "%s was not installed because the existing file is newer.\r\n", "old", true, false},
      {"unless newer, older", FileKind::kAppFile, Mode(OverwriteMode::kUnlessExistingNewer), "",
       kRecordDate, Seed::kOlder, "", 0, "", "new", true, false},
      {"unless newer, record without time",
       FileKind::kAppFile,
       Mode(OverwriteMode::kUnlessExistingNewer),
       "",
       {2020, 6, 15, -1, 0, 0},
       Seed::kNewer,
       "",
       0,
       "",
       "new",
       true,
       false},
      {"shared, same time", FileKind::kSharedFile, 0, "", kRecordDate, Seed::kSame, "", 0,
       "%s is up to date.\r\n", "old", false, false},
      {"shared, older", FileKind::kSharedFile, 0, "", kRecordDate, Seed::kOlder, "", 0,
       "%s is out of date and will be replaced.\r\n", "new", false, false},
      {"shared, record without time",
       FileKind::kSharedFile,
       0,
       "",
       {2020, 6, 15, -1, 0, 0},
       Seed::kNewer,
       "",
       0,
       "%s is out of date and will be replaced.\r\n",
       "new",
       false,
       false},
      {"system, newer version and date", FileKind::kSystemFile, 0, "2.0", kRecordDate, Seed::kOlder,
       "1,0", 0,
       "%s needs replacement because its version (2.0) is newer than 1.0 and its date "
       "(2020/6/15 12:00:00) is newer than 2019/1/01 0:00:00\r\n",
       "new", false, false},
      {"system, same version", FileKind::kSystemFile, 0, "1.0", kRecordDate, Seed::kOlder, "1.0", 0,
       "%s was not installed because its version (1.0) is not newer than 1.0\r\n", "old", false,
       false},
      {"system, build number beyond 32 bits", FileKind::kSystemFile, 0, "1.0.20240101124",
       kRecordDate, Seed::kOlder, "1.0.20240101123", 0,
       "%s needs replacement because its version (1.0.20240101124) is newer than "
       "1.0.20240101123 and its date (2020/6/15 12:00:00) is newer than 2019/1/01 0:00:00\r\n",
       "new", false, false},
      {"system, newer version but not newer date", FileKind::kSystemFile, 0, "2.0", kRecordDate,
       Seed::kSame, "1.0", 0,
       "%s was not installed because its date (2020/6/15 12:00:00) is not newer than "
       "2020/6/15 12:00:00.\r\n",
       "old", false, false},
      {"versioned app, no existing version", FileKind::kVersionedAppFile, 0, "3.1", kRecordDate,
       Seed::kOlder, "", 0,
       "%s needs replacement because its date (2020/6/15 12:00:00) is newer than "
       "2019/1/01 0:00:00\r\n",
       "new", true, false},
      {"versioned app, same version: still the product's", FileKind::kVersionedAppFile, 0, "3.1",
       kRecordDate, Seed::kOlder, " 3,1 ", 0,
       "%s was not installed because its version (3.1) is not newer than 3.1\r\n", "old", true,
       false},
      {"read-only destination without the clearing flag", FileKind::kAppFile, 0, "", kRecordDate,
       Seed::kReadOnly, "", 0, "", "old", true, true},
      {"read-only destination with the clearing flag", FileKind::kAppFile, 0, "", kRecordDate,
       Seed::kReadOnly, "", Bit(kFlagClearAttributesToWrite), "", "new", true, false},
  };
  // The drive is built inside the loop, so no row sees the files, log or lists of an earlier one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileInstallDrive drive;
    FileRecord record = Record("a.dll", c.kind, c.mode, c.record_date, c.record_version);
    TestArchive archive = MakeArchive({{record, "new"}}, 4096);
    FileInstallJob job = drive.Job(archive);
    // Set after Job() has been called but before the run, so the flags count only because the run
    // reads the drive's setup, not a copy taken when the job was made.
    drive.setup.ProductFlags = c.flags;
    // The kind alone picks the folder: shared files go to C:\Shared, system files to System32, and
    // both application kinds, versioned or not, fall through to C:\App.
    const String destination = c.kind == FileKind::kSharedFile   ? "C:\\Shared\\a.dll"
                               : c.kind == FileKind::kSystemFile ? "C:\\Windows\\System32\\a.dll"
                                                                 : "C:\\App\\a.dll";
    if (c.seed != Seed::kNone) {
      drive.Write(destination, "old");
      // The final branch serves both kOlder and kReadOnly. A read-only seed thus has an old date,
      // and only its attribute can stand in the way of the write.
      StoredDateTime date = c.seed == Seed::kNewer  ? kNewer
                            : c.seed == Seed::kSame ? kRecordDate
                                                    : kOlder;
      ASSERT_TRUE(SetFileTimes(drive.fs(), destination, FileTimeFromStored(date),
                               FileTimeFromStored(date)));
      // The attribute comes last, after the content and the times, because both of those need a
      // file that can still be written.
      if (c.seed == Seed::kReadOnly) {
        ASSERT_EQ(drive.fs().SetAttributes(destination, kAttrReadOnly), 0u);
      }
      // The content "old" carries no version information, so the version is planted in the scratch
      // file system's map, whose keys are lower-case paths. An empty string plants nothing, which
      // gives the row where the existing file has no version.
      if (*c.existing_version) {
        drive.fs().versions[destination.Lowered().str()] = c.existing_version;
      }
    }
    InstallFiles(job);

    // The expected text is compared with the whole log, so a row with an empty log also proves
    // that nothing was written to it.
    String expected_log = c.log;
    expected_log.ReplaceAll("%s", destination.c_str());
    EXPECT_EQ(drive.LogText(), expected_log.str());
    // A missing file reads as "" here. That cannot be confused with an empty file, because neither
    // the seed nor the record is ever empty.
    EXPECT_EQ(drive.Exists(destination) ? drive.Read(destination) : "", c.left);
    // The line end is part of the search text, so a longer path that merely starts with the
    // destination does not count as a match.
    EXPECT_EQ(drive.uninstall.text().Contains((destination + "\r\n").c_str()), c.listed)
        << drive.uninstall.text().str();
    EXPECT_EQ(!drive.errors.empty(), c.reported) << drive.errors.text().str();
    const bool written = std::string(c.left) == "new";
    // The installed list follows the actual write, unlike the uninstall list. In the row "only if
    // absent, present" the file stays "old", so this count is 0 although the uninstall list names
    // it.
    EXPECT_EQ(drive.lists.installed.Count(), written ? 1 : 0);
    if (written) {
      FileTime t;
      ASSERT_TRUE(GetLastWriteTime(drive.fs(), destination, &t));
      // A record with hour -1 has no complete date to compare with. The file's own time is then
      // the expected value, so only records with a time are really checked.
      EXPECT_EQ(StoredFromFileTime(t),
                HasTime(c.record_date) ? c.record_date : StoredFromFileTime(t))
          << "stamped with the record date";
    }
    // The whole drive is counted, so a temporary file in any folder shows up. Only "only if
    // present, absent" has neither a seed nor a write and expects 0; every other row expects
    // exactly the destination.
    EXPECT_EQ(drive.CountFiles("C:\\"), c.seed == Seed::kNone && !written ? 0 : 1)
        << "no temporary file is left behind";
  }
}

TEST(InstallFiles, ANewFileIsStampedByTheHandleThatWroteIt) {
  // A new file is opened once: its date goes through the handle that wrote it. An
  // existing one is replaced through a temporary file and stamped after the move.
  for (bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "existing" : "new");
    FileInstallDrive drive;
    const String destination = "C:\\App\\a.dll";
    if (existed) drive.Write(destination, "old");
    TestArchive archive = MakeArchive({{Record("a.dll"), "new"}}, 4096);
    FileInstallJob job = drive.Job(archive);
    // Cleared after seeding and after the job is made, so that only opens made by the run are
    // counted.
    drive.fs().opens.clear();
    InstallFiles(job);
    EXPECT_EQ(drive.Read(destination), "new");
    FileTime t;
    ASSERT_TRUE(GetLastWriteTime(drive.fs(), destination, &t));
    EXPECT_EQ(StoredFromFileTime(t), (StoredDateTime{2020, 6, 15, 12, 0, 0}));
    // A second open just to set the date would make this 2. The existing file is left out because
    // it is replaced by a move, not written under its own name.
    if (!existed) {
      EXPECT_EQ(drive.fs().opens[destination.Lowered().str()], 1);
    }
  }
}

TEST(InstallFiles, RecordAttributesAndTheWriteFailureEntry) {
  FileInstallDrive drive;
  FileRecord hidden = Record("h.txt");
  // The directory bit is put in on purpose: it is not an attribute a file can be given, and the
  // check below expects it to be dropped while the other two survive.
  hidden.attributes = static_cast<int32_t>(kAttrHidden | kAttrReadOnly | kAttrDirectory);
  FileRecord blocked = Record("sub\\b.txt");
  TestArchive archive = MakeArchive({{hidden, "h"}, {blocked, "b"}}, 4096);
  // A file where the folder of the second record should be.
  drive.Write("C:\\App\\sub", "in the way");
  FileInstallJob job = drive.Job(archive);
  InstallFiles(job);

  uint32_t attributes = 0;
  ASSERT_EQ(drive.fs().GetAttributes("C:\\App\\h.txt", &attributes), 0u);
  EXPECT_EQ(attributes & (kAttrHidden | kAttrReadOnly | kAttrDirectory),
            kAttrHidden | kAttrReadOnly)
      << "only the record's attribute bits are applied";
  // The whole report is compared, so it also shows that the first record made no entry. The entry
  // is headed by the folder path that could not be made, and the file that was lost with it
  // follows.
  EXPECT_EQ(drive.errors.text().str(),
            "<m25> C:\\App\\sub\r\nCannot create directory because there is a file with the same "
            "name.\r\n\r\nNot installed: C:\\App\\sub\\b.txt\r\n\r\n");
  // The obstacle belongs to the user and must survive; the run may not delete it to make room for
  // the folder.
  EXPECT_EQ(drive.Read("C:\\App\\sub"), "in the way");
}

TEST(InstallFiles, AFolderIsMadeOnceForItsFilesAndAgainWhenItVanished) {
  // As many folder checks for three files of a new folder as for one.
  int checks[2] = {};
  // Runs once with one file and once with three. Integer division picks the slot below: 1 / 3 is 0
  // and 3 / 3 is 1.
  for (int files : {1, 3}) {
    FileInstallDrive drive;
    std::vector<ArchiveFile> records;
    // Takes names from the front until the wanted count is reached, so the single-file run uses
    // a.txt only. All three names share one new two-level folder.
    for (const char* name : {"sub\\deep\\a.txt", "sub\\deep\\b.txt", "sub\\deep\\c.txt"})
      if (static_cast<int>(records.size()) < files) records.push_back({Record(name), name});
    TestArchive archive = MakeArchive(records, 4096);
    FileInstallJob job = drive.Job(archive);
    // Reset just before the run, so the checks done while the drive and the job were set up do not
    // count.
    drive.fs().folder_checks = 0;
    InstallFiles(job);
    EXPECT_EQ(drive.CountFiles("C:\\App\\sub"), files);
    checks[files / 3] = drive.fs().folder_checks;
  }
  // A check for each file would make the three-file count higher. Equality means the second and
  // third file rely on what the first one found out.
  EXPECT_EQ(checks[1], checks[0]);

  // The folder disappears behind the run's back after its first file: the next file
  // makes it again.
  FileInstallDrive drive;
  TestArchive archive = MakeArchive(
      {{Record("sub\\a.exe"), "a"}, {Record("sub\\b.txt"), "b"}, {Record("sub\\c.txt"), "c"}},
      4096);
  FileInstallJob job = drive.Job(archive);
  // The bind flag is what makes the run call follow_up with kBindImage for a.exe, which gives the
  // test a moment between the first and the second file.
  drive.setup.ProductFlags = Bit(kFlagBindImages);
  job.follow_up = [&drive](FileFollowUp what, const FileRecord&, const String& destination) {
    if (what != FileFollowUp::kBindImage) return;
    // The file has to go first, since a folder can be removed only when it is empty.
    drive.fs().RemoveFile(destination);
    drive.fs().RemoveFolder("C:\\App\\sub");
  };
  InstallFiles(job);
  EXPECT_EQ(drive.Read("C:\\App\\sub\\b.txt"), "b");
  EXPECT_EQ(drive.Read("C:\\App\\sub\\c.txt"), "c");
  EXPECT_EQ(drive.errors.text().str(), "");
  // The folder is listed once although it was made twice, and a.exe stays listed although the
  // callback deleted it: the list records what the run installed.
  EXPECT_EQ(
      drive.uninstall.text().str(),
      "~C:\\App\\sub\r\nC:\\App\\sub\\a.exe\r\nC:\\App\\sub\\b.txt\r\nC:\\App\\sub\\c.txt\r\n");
}

// Holds the destination open during the run so that it cannot be replaced. The run must then
// either register a replacement for the next start or report an error, never both.
TEST(InstallFiles, LockedDestinationsGoToTheNextStartOnlyWhenTheyExisted) {
  struct Case {
    FileKind kind;
    uint64_t flags;
    bool registered;
  } cases[] = {
      {FileKind::kSystemFile, 0, true},
      // An application file counts as new for the fallback...
      {FileKind::kAppFile, 0, false},
      // ...unless the package asks for the fallback for every file.
      {FileKind::kAppFile, Bit(kFlagReplaceMissingAtReboot), true},
  };
  // The content is 100 bytes, so a limit of 16 forces the streamed path. Both paths must fall back
  // in the same way.
  for (int32_t limit : {kWholeRecordLimit, 16}) {  // in memory, and streamed
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << FileKindName(c.kind) << " limit " << limit);
      FileInstallDrive drive;
      const String destination =
          c.kind == FileKind::kSystemFile ? "C:\\Windows\\System32\\l.dll" : "C:\\App\\l.dll";
      drive.Write(destination, "old");
      // The older date matters for the system file: with a date as new as the record's it would be
      // skipped, and the locked path would never be reached.
      SetFileTimes(drive.fs(), destination, FileTimeFromStored(kOlder), FileTimeFromStored(kOlder));
      const std::string content(100, 'n');
      TestArchive archive = MakeArchive({{Record("l.dll", c.kind), content}}, 4096);
      FileInstallJob job = drive.Job(archive);
      job.whole_record_limit = limit;
      drive.setup.ProductFlags = c.flags;
      FileObject holder(drive.fs());
      // The holder has to be open before the run and closed after it. Closing it earlier would let
      // the write succeed; leaving it open would stand in the way of the pending replacement
      // further down.
      ASSERT_EQ(holder.Open(destination, kOpenMustExist), FileError::kSuccess);
      InstallFiles(job);
      holder.Close();

      EXPECT_EQ(drive.Read(destination), "old");
      EXPECT_TRUE(drive.lists.installed.empty()) << "not written directly";
      // The run sets the reboot flag in the same field that held its input flags, so the bit is
      // tested on its own instead of comparing the whole value.
      EXPECT_EQ((drive.setup.ProductFlags & Bit(kFlagRebootRequired)) != 0, c.registered);
      EXPECT_EQ(drive.LogText().find("was successfully registered for replacement.\r\n"
                                     "Temporary file is ") != std::string::npos,
                c.registered)
          << drive.LogText();
      EXPECT_EQ(drive.errors.empty(), c.registered) << drive.errors.text().str();
      if (!c.registered) {
        EXPECT_NE(drive.errors.text().str().find("<m31> " + destination.str()), std::string::npos);
        // The one file left is the old destination itself. A registered replacement does leave a
        // staging file, which is why this is checked only on the failing branch.
        EXPECT_EQ(drive.CountFiles("C:\\"), 1) << "no staging file is left";
        continue;
      }
      // Stands for the next system start, when the registered move is carried out.
      drive.fs().RunPendingOperations();
      EXPECT_EQ(drive.Read(destination), content);
      FileTime t;
      ASSERT_TRUE(GetLastWriteTime(drive.fs(), destination, &t));
      // Nothing stamps the file after the move, so the date must already have been on the staging
      // file when it was registered.
      EXPECT_EQ(StoredFromFileTime(t), kRecordDate);
    }
  }
}

// Keeps messages, texts and waits in one list so that their order relative to each other can be
// checked. A prefix tells them apart: message 8 becomes "m8" and a wait of 300 ms becomes
// "wait300". Positions go to a list of their own.
class RecordingProgress : public FileInstallProgress {
 public:
  void SetStatusMessage(int message) override { events.push_back("m" + std::to_string(message)); }
  void SetStatus(const String& text) override { events.push_back(text.str()); }
  void SetProgress(int position) override { positions.push_back(position); }
  void PacingDelay(uint32_t ms) override { events.push_back("wait" + std::to_string(ms)); }
  std::vector<std::string> events;
  std::vector<int> positions;
};

TEST(InstallFiles, FillsTheListsAndReportsProgress) {
  FileInstallDrive drive;
  // The last argument is the same one that holds a version in the overwrite test. For a file with
  // a shortcut it ends up as the shortcut's name.
  FileRecord app =
      Record("bin\\tool.exe", FileKind::kAppFile, kDesktopShortcut, kRecordDate, "Tool");
  app.shortcut_icon = "tool.ico";
  app.shortcut_arguments = "/x";
  // The kind alone asks for the startup shortcut. The keep flag makes that shortcut permanent and
  // holds the file out of the uninstall list.
  FileRecord startup = Record("run.exe", FileKind::kStartupAppFile, kKeepOnUninstall);
  // Never written, yet still expected among the shared files and the COM servers: registration
  // does not depend on this run having copied the file.
  FileRecord com = Record("c.dll", FileKind::kSystemComServer, Mode(OverwriteMode::kNever));
  FileRecord typelib = Record("t.tlb", FileKind::kSystemTypeLibrary);
  FileRecord driver = Record("d.inf", FileKind::kDriverInf);
  FileRecord font = Record("f.ttf", FileKind::kFontFile);
  FileRecord hidden = Record("b/0@+");
  // The target, not the record's name, decides where the file goes, so the lists below show x.dat.
  hidden.target = "x.dat";
  TestArchive archive = MakeArchive({{app, "a"},
                                     {startup, "s"},
                                     {com, "c"},
                                     {typelib, "t"},
                                     {driver, "d"},
                                     {font, "f"},
                                     {hidden, "x"}},
                                    64);
  FileInstallJob job = drive.Job(archive);
  drive.setup.ProductFlags = Bit(kFlagBindImages) | Bit(kFlagLogEachFile);
  drive.setup.PacingTime = 300;
  RecordingProgress progress;
  job.progress = &progress;
  // The job opens the archive through this callback during the run. The view only points into
  // archive.data, so the archive must stay alive and unchanged until InstallFiles returns.
  job.open_archive = [&](ArchiveView* view, const std::function<void()>& between) {
    between();
    view->data = archive.data.bytes();
    view->length = archive.data.length();
  };
  std::vector<std::string> follow_ups;
  // Stores the numeric value of the follow-up kind, so renumbering FileFollowUp changes the
  // expected strings below: 3 for the two executables and 0 for the font.
  job.follow_up = [&](FileFollowUp what, const FileRecord&, const String& destination) {
    follow_ups.push_back(std::to_string(static_cast<int>(what)) + " " + destination.str());
  };
  InstallFiles(job);

  ASSERT_EQ(drive.lists.shortcuts.Count(), 2);
  const ShortcutRecord& s = drive.lists.shortcuts[0];
  EXPECT_EQ(s.target, "C:\\App\\bin\\tool.exe");
  EXPECT_EQ(s.name, "Tool");
  EXPECT_EQ(s.icon, "tool.ico");
  EXPECT_EQ(s.arguments, "/x");
  EXPECT_EQ(std::tuple(s.desktop, s.start_menu, s.startup, s.permanent), std::tuple(1, 0, 0, 0));
  const ShortcutRecord& r = drive.lists.shortcuts[1];
  // The startup record has no desktop flag, so only the startup and permanent fields are set.
  EXPECT_EQ(std::tuple(r.desktop, r.start_menu, r.startup, r.permanent), std::tuple(0, 0, 1, 1));

  // Each entry ends in a mark for its kind, "^" for the COM server and the byte A9 for the type
  // library. The marks are part of the stored string.
  EXPECT_EQ(drive.lists.shared_files,
            (Vector<String>{"C:\\Windows\\System32\\c.dll^", "C:\\Windows\\System32\\t.tlb\xA9"}));
  EXPECT_EQ(drive.lists.com_servers, (Vector<String>{"C:\\Windows\\System32\\c.dll"}));
  EXPECT_FALSE(drive.Exists("C:\\Windows\\System32\\c.dll")) << "a never-written COM server";
  EXPECT_EQ(drive.lists.type_libraries, (Vector<String>{"C:\\Windows\\System32\\t.tlb"}));
  EXPECT_EQ(drive.lists.drivers, (Vector<String>{"C:\\App\\d.inf"}));
  // Paths are stored in lower case and in archive order. c.dll is absent because its mode kept it
  // from being written.
  EXPECT_EQ(drive.lists.installed, (Vector<String>{"c:\\app\\bin\\tool.exe", "c:\\app\\run.exe",
                                                   "c:\\windows\\system32\\t.tlb", "c:\\app\\d.inf",
                                                   "c:\\windows\\fonts\\f.ttf", "c:\\app\\x.dat"}));
  EXPECT_EQ(drive.uninstall.text().str(),
            "~C:\\App\\bin\r\nC:\\App\\bin\\tool.exe\r\nC:\\App\\d.inf\r\nC:\\App\\x.dat\r\n")
      << "kept files and files outside the installation directory are not listed";
  EXPECT_EQ(follow_ups, (std::vector<std::string>{"3 C:\\App\\bin\\tool.exe", "3 C:\\App\\run.exe",
                                                  "0 C:\\Windows\\Fonts\\f.ttf"}));
  EXPECT_NE(drive.LogText().find("tool.exe >>> C:\\App\\bin\\tool.exe\r\n"), std::string::npos);

  // The full sequence is compared, so a step that is missing, repeated or out of order fails. The
  // values depend on the chunk size and the record sizes above; changing either means working them
  // out again.
  EXPECT_EQ(progress.positions,
            (std::vector<int>{2, 21, 26, 27, 28, 36, 45, 54, 63, 72, 81, 91, 92}));
  // An assertion that ends the test, because the next check builds a range of five elements and
  // would run past the end of a shorter list.
  ASSERT_GE(progress.events.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(progress.events.begin(), progress.events.begin() + 5),
            (std::vector<std::string>{"m8", "wait300", "m62", "wait300", "m54"}));
  EXPECT_NE(std::find(progress.events.begin(), progress.events.end(), "C:\\App\\bin\\tool.exe"),
            progress.events.end());
  // Message 29 is expected once for each chunk, which ties the count to the way MakeArchive split
  // the data instead of a fixed number.
  EXPECT_EQ(std::count(progress.events.begin(), progress.events.end(), "m29"),
            static_cast<long>(archive.chunk_offsets.size()));
  EXPECT_EQ(progress.events.back(), "m54") << "the hidden record shows the generic text";
}

TEST(InstallFiles, StreamsLongFilesThroughAStagingFileBesideTheDestination) {
  FileInstallDrive drive;
  std::string big(100000, '\0');
  // The i / 251 term breaks the 256-byte period of i * 7. Byte 0 is 0, while byte 256 is 1792 + 1,
  // which is 1 after the cast, so a block that is repeated or misplaced changes the content.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
  TestArchive archive = MakeArchive(
      {{Record("big.bin"), big}, {Record("small.txt"), "s"}, {Record("odd.bin"), big.substr(3)}},
      1000);
  FileInstallJob job = drive.Job(archive);
  // Puts big.bin and odd.bin on the streamed path and leaves small.txt whole, so the run has to
  // switch between the two ways within one archive.
  job.whole_record_limit = 512;
  drive.setup.ProductFlags = Bit(kFlagVerifyWrittenFiles);
  // Only big.bin exists beforehand, so the two streamed files cover replacing a file and creating
  // one.
  drive.Write("C:\\App\\big.bin", "old");
  InstallFiles(job);
  EXPECT_TRUE(drive.errors.empty()) << drive.errors.text().str();
  EXPECT_EQ(drive.Read("C:\\App\\big.bin"), big);
  EXPECT_EQ(drive.Read("C:\\App\\small.txt"), "s");
  EXPECT_EQ(drive.Read("C:\\App\\odd.bin"), big.substr(3));
  // Exactly the three destinations; a staging file left beside them would make it four.
  EXPECT_EQ(drive.CountFiles("C:\\App"), 3);
}

// Mutations of a good two-record archive, each caught by its own check.
TEST(InstallFiles, DamagedArchivesStopWithTheirCode) {
  // Long enough to spread over several 1024-byte chunks, which the cases that use chunk_offsets[1]
  // and [2] rely on.
  const std::string big(3000, 'b');
  // Builds a fresh archive on each call, so the damage done by one case does not reach the next.
  auto good = [&] {
    return MakeArchive({{Record("a.txt"), "first"}, {Record("b.bin"), big}}, 1024);
  };
  // Overwrites four bytes in place. The data keeps its length, so the recorded chunk offsets stay
  // valid.
  auto set_i32 = [](String& data, int64_t at, int32_t v) {
    data.WriteU32(static_cast<int32_t>(at), static_cast<uint32_t>(v));
  };
  struct Case {
    const char* what;
    int code;
    std::function<void(TestArchive&, uint64_t&)> mutate;
  } cases[] = {
      {"chunk length 0", kCorruptChunkLength,
       [&](TestArchive& a, uint64_t&) { set_i32(a.data, a.chunk_offsets[1], 0); }},
      {"chunk checksum", kCorruptChunkChecksum,
       [&](TestArchive& a, uint64_t& flags) {
         // The content-byte cases further down leave this flag off and expect the content
         // checksum's code instead.
         flags |= Bit(32);
         // A chunk starts with its length at offset 0 and its checksum at offset 4; the payload
         // follows at offset 8.
         set_i32(a.data, a.chunk_offsets[1] + 4, 1234);
       }},
      {"chunk past the end", kCorruptChunkPastEnd,
       [&](TestArchive& a, uint64_t&) { a.data.Truncate(a.data.length() - 1); }},
      {"chunk not a packed block", kCorruptChunkDecode,
       [&](TestArchive&, uint64_t& flags) { flags |= Bit(5); }},
      {"empty name", kCorruptEmptyFileName,
       [&](TestArchive& a, uint64_t&) {
         // Rebuilt with a one-letter name, so that overwriting a single byte with a zero empties
         // the name without moving anything after it.
         a = MakeArchive({{Record("a.txt"), "first"}, {Record("b"), big}}, 1024);
         // The view is given its length because a plain literal would end at the zero byte. The
         // search starts at 8 to skip the first chunk's header.
         int32_t at = static_cast<int32_t>(a.data.view().find(std::string_view("b\0", 2), 8));
         a.data.Splice(at, 1, "\0", 1);
       }},
      {"kind 3", kCorruptFileKind,
       [&](TestArchive& a, uint64_t&) {
         // Skips the five letters of the name and its closing zero, 5 + 1 = 6, to reach the kind
         // field.
         int32_t at = static_cast<int32_t>(a.data.view().find("a.txt")) + 6;
         set_i32(a.data, at, 3);
       }},
      {"content byte", kCorruptContentChecksum,
       [&](TestArchive& a, uint64_t&) {
         int32_t at = static_cast<int32_t>(a.data.view().find("first"));
         a.data.Splice(at, 1, "F", 1);
       }},
      {"long content byte", kCorruptContentChecksum,
       [&](TestArchive& a, uint64_t&) {
         // The damage sits in the third chunk, past its 8-byte header. With the small limit,
         // earlier parts of b.bin have been streamed by then and must be thrown away.
         int32_t at = static_cast<int32_t>(a.data.view().find("bbbb", a.chunk_offsets[2] + 8));
         a.data.Splice(at, 1, "c", 1);
       }},
      {"a chunk after the last record", kCorruptArchiveLeftOver,
       [&](TestArchive& a, uint64_t&) {
         // The extra chunk is well formed, so only its presence after the last record can be at
         // fault.
         AppendArchiveChunk(reinterpret_cast<const uint8_t*>("x"), 1, &a.data);
       }},
      {"bytes after the last record", kCorruptQueueLeftOver,
       [&](TestArchive& a, uint64_t&) {
         const int64_t last = a.chunk_offsets.back();
         // The payload is copied with two more bytes before the chunk is cut off, then packed
         // again under a fresh header. The chunk itself is valid, and the surplus shows only once
         // the last record has been taken out.
         String tail = a.data.Mid(static_cast<int32_t>(last) + 8) + "zz";
         a.data.Truncate(static_cast<int32_t>(last));
         AppendArchiveChunk(tail.bytes(), tail.length(), &a.data);
       }},
  };
  for (const Case& c : cases) {
    for (int32_t limit : {kWholeRecordLimit, 256}) {
      SCOPED_TRACE(::testing::Message() << c.what << ", limit " << limit);
      FileInstallDrive drive;
      drive.Write("C:\\App\\b.bin", "old");
      TestArchive archive = good();
      uint64_t flags = 0;
      // Comes before Job() because some cases change the archive's length and one replaces it
      // altogether; the job must be made from the final data.
      c.mutate(archive, flags);
      drive.setup.ProductFlags = flags;
      FileInstallJob job = drive.Job(archive);
      job.whole_record_limit = limit;
      // The loop provokes one fatal stop after another, so the state left by the previous one is
      // cleared first.
      ResetFatalStateForTesting();
      const std::string text = FatalTextOf([&] { InstallFiles(job); });
      EXPECT_NE(text.find("Error code: " + std::to_string(c.code)), std::string::npos) << text;
      // Leftovers are found only after the last record, whose content is intact.
      const bool after_loop = c.code == kCorruptArchiveLeftOver || c.code == kCorruptQueueLeftOver;
      EXPECT_TRUE(drive.Read("C:\\App\\b.bin") == (after_loop ? big : "old"))
          << "a damaged content never lands";
      // At most two, not exactly two: when the first record is the damaged one, a.txt is never
      // installed and only the seeded b.bin remains.
      EXPECT_LE(drive.CountFiles("C:\\App"), 2) << "no staging file is left";
    }
  }
}

}  // namespace
}  // namespace tess

#endif  // !_WIN32
