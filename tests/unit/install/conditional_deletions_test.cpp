#include "install/conditional_deletions.h"

#include <gtest/gtest.h>

#include "install/error_report.h"
#include "install/install_log.h"
#include "install_test_support.h"
#include "system/file_layer.h"

namespace tess {
namespace {

using testing::FileTimeOf;

// The date decides validity and the time only adds to it: "6/1/2005 24:00" still yields June 1
// with has_time false, while "2/29/2023" fails because 2023 is no leap year. Two-digit years land
// in either century, 05 giving 2005 and 99 giving 1999. On the 12-hour clock 1:45:30pm becomes
// 13:45:30 and 12:00:00 a.m. becomes hour 0.
TEST(DeletionValueTest, Dates) {
  struct Case {
    const char* value;
    bool valid;
    int year, month, day;
    bool has_time;
    int hour, minute, second;
  };
  const Case cases[] = {
      {"6/1/2005", true, 2005, 6, 1, false, 0, 0, 0},
      {" 6/1/05 ", true, 2005, 6, 1, false, 0, 0, 0},
      {"12-31-99", true, 1999, 12, 31, false, 0, 0, 0},
      {"2005-06-01", true, 2005, 6, 1, false, 0, 0, 0},
      {"2/29/2024", true, 2024, 2, 29, false, 0, 0, 0},
      {"6/1/2005 13:45", true, 2005, 6, 1, true, 13, 45, 0},
      {"6/1/2005 1:45:30pm", true, 2005, 6, 1, true, 13, 45, 30},
      {"6/1/2005 12:00:00 a.m.", true, 2005, 6, 1, true, 0, 0, 0},
      {"2005-06-01T23:59:59", true, 2005, 6, 1, true, 23, 59, 59},
      {"6/1/2005 24:00", true, 2005, 6, 1, false, 0, 0, 0},  // no valid time: date only
      {"6/1/2005 10:61", true, 2005, 6, 1, false, 0, 0, 0},
      {"6/1/2005 noon", true, 2005, 6, 1, false, 0, 0, 0},
      {"2/29/2023", false, 0, 0, 0, false, 0, 0, 0},
      {"13/1/2005", false, 0, 0, 0, false, 0, 0, 0},
      {"0/1/2005", false, 0, 0, 0, false, 0, 0, 0},
      {"4/31/2005", false, 0, 0, 0, false, 0, 0, 0},
      {"6/1", false, 0, 0, 0, false, 0, 0, 0},
      {"", false, 0, 0, 0, false, 0, 0, 0},
      {"yesterday", false, 0, 0, 0, false, 0, 0, 0},
      {"6/1/99999999999", false, 0, 0, 0, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    DeletionDate date;
    ASSERT_EQ(ParseDeletionDate(c.value, &date), c.valid) << c.value;
    // After a refused value the fields of the date are not compared, so the zeros in those rows
    // promise nothing about what the parser leaves there.
    if (!c.valid) continue;
    EXPECT_EQ(date.year, c.year) << c.value;
    EXPECT_EQ(date.month, c.month) << c.value;
    EXPECT_EQ(date.day, c.day) << c.value;
    EXPECT_EQ(date.has_time, c.has_time) << c.value;
    // Hour, minute and second are compared only for rows with a time; for the rest has_time must
    // be false and the three fields stay unspecified.
    if (c.has_time) {
      EXPECT_EQ(date.hour, c.hour) << c.value;
      EXPECT_EQ(date.minute, c.minute) << c.value;
      EXPECT_EQ(date.second, c.second) << c.value;
    }
  }
}

// A size is the first number found in the text, with its sign: "  size: 77 bytes" gives 77 and
// "x-5" gives -5. Text without digits gives 0 rather than an error, so a size condition, unlike a
// date condition, has no invalid value.
TEST(DeletionValueTest, Sizes) {
  struct Case {
    const char* value;
    int64_t size;
  };
  const Case cases[] = {
      {"1024", 1024}, {"  size: 77 bytes", 77},   {"", 0}, {"none", 0}, {"-5", -5},
      {"x-5", -5},    {"4294967296", 4294967296},  // a limit above 4 GiB does not wrap to 0
  };
  for (const Case& c : cases) EXPECT_EQ(DeletionSizeValue(c.value), c.size) << c.value;
}

TEST(DeletionConditionTest, Table) {
  // These times sit at the edges of June 1: the last second before it, its middle, and the first
  // moment after it. A date-only condition has to treat the whole span between the outer two as
  // equal.
  const FileTime may31_late = FileTimeOf(2005, 5, 31, 23, 59, 59);
  const FileTime june1_noon = FileTimeOf(2005, 6, 1, 12, 0, 0);
  const FileTime june2 = FileTimeOf(2005, 6, 2, 0, 0, 0);
  using R = ConditionResult;
  // Each row fills in just the property its condition looks at, size or time, and leaves the other
  // 0. The unconditional rows pass a size of 5 with no time and must delete whatever the value
  // holds.
  struct Case {
    uint8_t condition;
    const char* value;
    int64_t size;
    FileTime time;
    R expected;
  };
  const Case cases[] = {
      // Date only: the whole day counts.
      {kDeleteIfDateEarlier, "6/1/2005", 0, may31_late, R::kDelete},
      {kDeleteIfDateEarlier, "6/1/2005", 0, june1_noon, R::kKeep},
      {kDeleteIfDateEqual, "6/1/2005", 0, june1_noon, R::kDelete},
      {kDeleteIfDateEqual, "6/1/2005", 0, june2, R::kKeep},
      {kDeleteIfDateLater, "6/1/2005", 0, june1_noon, R::kKeep},
      {kDeleteIfDateLater, "6/1/2005", 0, june2, R::kDelete},
      // With a time: to the second.
      {kDeleteIfDateEqual, "6/1/2005 12:00:00", 0, june1_noon, R::kDelete},
      {kDeleteIfDateEqual, "6/1/2005 12:00:01", 0, june1_noon, R::kKeep},
      {kDeleteIfDateEarlier, "6/1/2005 12:00:01", 0, june1_noon, R::kDelete},
      {kDeleteIfDateLater, "6/1/2005 11:59:59", 0, june1_noon, R::kDelete},
      {kDeleteIfDateLater, "6/1/2005 1:00pm", 0, june1_noon, R::kKeep},
      // Sizes.
      {kDeleteIfSizeEqual, "100", 100, 0, R::kDelete},
      {kDeleteIfSizeEqual, "100", 101, 0, R::kKeep},
      {kDeleteIfSizeAtLeast, "0", 0, 0, R::kDelete},
      {kDeleteIfSizeAtLeast, "100", 99, 0, R::kKeep},
      {kDeleteIfSizeAtMost, "100", 100, 0, R::kDelete},
      {kDeleteIfSizeAtMost, "100", 101, 0, R::kKeep},
      {kDeleteIfSizeAtLeast, "4294967296", 10, 0, R::kKeep},
      // Unconditional, whatever the value says.
      {0, "garbage", 5, 0, R::kDelete},
      {7, "", 5, 0, R::kDelete},
      {0x88, "6/1/2005", 5, 0, R::kDelete},
      // A date condition needs a valid date.
      {kDeleteIfDateEqual, "2/30/2005", 0, june1_noon, R::kInvalidDate},
      {kDeleteIfDateLater, "", 0, june1_noon, R::kInvalidDate},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EvaluateDeletionCondition(c.condition, c.value, c.size, c.time), c.expected)
        << int(c.condition) << " " << c.value;
  }
}

// The folder comes from the part before the first name and applies to the whole list, so
// "bin\a.dll;;b.dll;" looks for both names in C:\App\bin and drops the empty entries. Relative
// folders start at the second argument: "..\Shared\x.dll" against C:\App gives C:\Shared. Only a
// lower-case "/s" asks for recursion; "a /S" stays a file name.
TEST(DeletionLineTest, Syntax) {
  struct Case {
    const char* line;
    const char* folder;
    std::vector<const char*> names;
    bool recursive;
  };
  const Case cases[] = {
      {"C:\\Old\\*.tmp;*.bak /s", "C:\\Old", {"*.tmp", "*.bak"}, true},
      {"  readme.txt  ", "C:\\App", {"readme.txt"}, false},
      {"bin\\a.dll;;b.dll;", "C:\\App\\bin", {"a.dll", "b.dll"}, false},
      {"..\\Shared\\x.dll", "C:\\Shared", {"x.dll"}, false},
      {"C:\\*.log", "C:\\", {"*.log"}, false},
      {"C:\\Dir\\ /s", "C:\\Dir", {}, true},
      {"a /S", "C:\\App", {"a /S"}, false},
  };
  for (const Case& c : cases) {
    const DeletionLine parsed = ParseDeletionLine(c.line, "C:\\App");
    EXPECT_EQ(parsed.folder, c.folder) << c.line;
    EXPECT_EQ(parsed.recursive, c.recursive) << c.line;
    // The counts must agree before the loop, which indexes the expected names by the parsed count
    // and would otherwise read past the end of the vector.
    ASSERT_EQ(parsed.names.Count(), static_cast<int32_t>(c.names.size())) << c.line;
    for (int32_t i = 0; i < parsed.names.Count(); ++i) EXPECT_EQ(parsed.names[i], c.names[i]);
  }
}

// Patterns must cover the whole name and ignore case. A closing ".*" also accepts a name with no
// extension, so "readme.*" matches "readme" but not "readme2", and "*.*" matches "noext".
TEST(DeletionLineTest, NameMatching) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  const Case cases[] = {
      {"a.tmp", "*.tmp", true},
      {"A.TMP", "*.tmp", true},
      {"a.tmp.bak", "*.tmp", false},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"noext", "*.*", true},
      {"x.y.z", "*.*", true},
      {"readme", "readme.*", true},
      {"readme.md", "readme.*", true},
      {"readme2", "readme.*", false},
      {"file.txt", "file.txt", true},
      {"file.txt", "file", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeletionNameMatches(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
  }
}

// --- Running the deletions on a scratch drive
#if TESS_HAVE_SCRATCH_DRIVE

class RunDeletionsTest : public ::testing::Test {
 protected:
  // The log is built on the file system of the scratch drive, and the services keep pointers to
  // the drive's file system, the log and the report, so all of them belong to the fixture and last
  // for the whole test.
  RunDeletionsTest() : log_(drive_.fs()) {
    drive_.MakeFolder("C:\\App");
    log_.Create();
    services_.fs = &drive_.fs();
    services_.install_dir = "C:\\App";
    services_.expand_path_variables = [](const String& text) {
      String expanded = text;
      expanded.ReplaceAll("%InstallDir%", "C:\\App");
      return expanded;
    };
    // The two expansions replace different variables, so a test can tell which of them was written
    // back into a record and which was used only for the search.
    services_.expand_environment = [](const String& text) {
      String expanded = text;
      expanded.ReplaceAll("%TEMPNAME%", "scratch");
      return expanded;
    };
    services_.log = &log_;
    services_.report = &report_;
  }

  // A failed ASSERT here returns from this helper alone; the calling test is marked as failed but
  // goes on.
  void Stamp(const String& path, FileTime time) {
    ASSERT_TRUE(SetFileTimes(drive_.fs(), path, time, time));
  }

  // Must be declared before log_, because members are built in declaration order and the log's
  // constructor takes the drive's file system.
  testing::ScratchDrive drive_;
  InstallLog log_;
  ErrorReport report_;
  DeletionServices services_;
};

// The first pattern line searches C:\App\Old and its subfolders for three patterns; the second has
// no "/s" and looks only in C:\App. That is why top.tmp survives: "*.tmp" belongs to the first
// line's folder. a.tmp fits two patterns of that line but may appear in the log once.
TEST_F(RunDeletionsTest, WildcardsRecursionAndDuplicates) {
  for (const char* path : {"C:\\App\\Old\\a.tmp", "C:\\App\\Old\\b.bak", "C:\\App\\Old\\keep.txt",
                           "C:\\App\\Old\\Sub\\c.TMP", "C:\\App\\Old\\Sub\\Deeper\\d.bak",
                           "C:\\App\\top.tmp", "C:\\App\\scratch.dat"}) {
    drive_.Write(path, "x");
  }
  drive_.MakeFolder("C:\\App\\Old\\folder.tmp");  // a folder is never a match
  Array<FileDeletion> records;
  records.Add(
      {"%InstallDir%\\Old\\*.tmp;*.bak;a.tmp /s\r\n%TEMPNAME%.dat", 0, "", kDeletionAtInstall});
  const DeletionOutcome outcome = RunFileDeletions(records, true, services_);
  EXPECT_TRUE(outcome.attempted);
  EXPECT_FALSE(outcome.reboot_required);
  for (const char* gone : {"C:\\App\\Old\\a.tmp", "C:\\App\\Old\\b.bak", "C:\\App\\Old\\Sub\\c.TMP",
                           "C:\\App\\Old\\Sub\\Deeper\\d.bak", "C:\\App\\scratch.dat"}) {
    EXPECT_FALSE(drive_.Exists(gone)) << gone;
  }
  for (const char* kept :
       {"C:\\App\\Old\\keep.txt", "C:\\App\\top.tmp", "C:\\App\\Old\\folder.tmp"}) {
    EXPECT_TRUE(drive_.Exists(kept)) << kept;
  }
  // The path variable stays expanded in the record after the run, while %TEMPNAME% is still there
  // as written although scratch.dat was found through it.
  EXPECT_EQ(records[0].pattern, "C:\\App\\Old\\*.tmp;*.bak;a.tmp /s\r\n%TEMPNAME%.dat");
  // Each file once, in a stable order, and the closing blank line.
  EXPECT_EQ(log_.Contents(),
            "Deleted file: C:\\App\\Old\\a.tmp\r\n"
            "Deleted file: C:\\App\\Old\\Sub\\c.TMP\r\n"
            "Deleted file: C:\\App\\Old\\b.bak\r\n"
            "Deleted file: C:\\App\\Old\\Sub\\Deeper\\d.bak\r\n"
            "Deleted file: C:\\App\\scratch.dat\r\n"
            "\r\n");
  EXPECT_TRUE(report_.empty());
}

// Each surviving file has its own reason. new.dll is stamped one second into June 1, which a
// date-only "earlier" does not cover, and its 5 bytes are below the limit of 6 in the third
// record. uninstall-only.dat has no condition at all, so only its flag keeps it out of this run.
TEST_F(RunDeletionsTest, FlagsSelectTheRunAndConditionsTheFiles) {
  drive_.Write("C:\\App\\old.dll", "12345");
  drive_.Write("C:\\App\\new.dll", "12345");
  drive_.Write("C:\\App\\uninstall-only.dat", "");
  Stamp("C:\\App\\old.dll", FileTimeOf(2005, 5, 31, 18, 0, 0));
  Stamp("C:\\App\\new.dll", FileTimeOf(2005, 6, 1, 0, 0, 1));
  Array<FileDeletion> records;
  records.Add({"*.dll", kDeleteIfDateEarlier, "6/1/2005", kDeletionAtInstall});
  records.Add({"uninstall-only.dat", 0, "", kDeletionAtUninstall});
  records.Add({"*.dll", kDeleteIfSizeAtLeast, "6", kDeletionAtInstall});
  RunFileDeletions(records, true, services_);
  EXPECT_FALSE(drive_.Exists("C:\\App\\old.dll"));
  EXPECT_TRUE(drive_.Exists("C:\\App\\new.dll"));
  EXPECT_TRUE(drive_.Exists("C:\\App\\uninstall-only.dat"));
  EXPECT_EQ(records.Count(), 3);  // an installation keeps every record
}

// Windows refuses a plain delete of a read-only file, so the run has to get past the attributes
// itself.
TEST_F(RunDeletionsTest, ReadOnlyHiddenFilesAreDeleted) {
  drive_.Write("C:\\App\\ro.txt", "x");
  ASSERT_TRUE(SetFileAttributesMasked(drive_.fs(), "C:\\App\\ro.txt",
                                      kAttrReadOnly | kAttrHidden | kAttrSystem));
  Array<FileDeletion> records;
  records.Add({"ro.txt", 0, "", kDeletionAtInstall});
  RunFileDeletions(records, true, services_);
  EXPECT_FALSE(drive_.Exists("C:\\App\\ro.txt"));
}

TEST_F(RunDeletionsTest, LockedFilesAreDeferredOnlyWithTheRebootFlag) {
  drive_.Write("C:\\App\\locked1.dll", "x");
  drive_.Write("C:\\App\\locked2.dll", "x");
  FileObject hold1(drive_.fs()), hold2(drive_.fs());
  // The creation bits are masked out because the file exists already; the open handle is what
  // makes the deletion fail.
  ASSERT_EQ(hold1.Open("C:\\App\\locked1.dll", kModeWriteFile & ~kOpenCreationMask),
            FileError::kSuccess);
  ASSERT_EQ(hold2.Open("C:\\App\\locked2.dll", kModeWriteFile & ~kOpenCreationMask),
            FileError::kSuccess);
  Array<FileDeletion> records;
  records.Add({"locked1.dll", 0, "", kDeletionAtInstall});
  records.Add({"locked2.dll", 0, "", kDeletionAtInstall | kDeletionRebootFallback});
  const DeletionOutcome outcome = RunFileDeletions(records, true, services_);
  EXPECT_TRUE(outcome.reboot_required);
  const String text = log_.Contents();
  // The checks stop at the colon, since the reason that follows is not fixed by this test. The
  // second search starts with a line break to prove that the deferral has a line of its own.
  EXPECT_TRUE(text.StartsWith("Failed to delete file 'C:\\App\\locked1.dll': ")) << text.c_str();
  EXPECT_TRUE(text.Contains("\r\nFile 'C:\\App\\locked2.dll' will be deleted after rebooting: "))
      << text.c_str();
  EXPECT_TRUE(report_.empty());
  // Both handles are released before the pending operations run, so locked1.dll surviving shows
  // that it was never registered, not that it was still held.
  hold1.Close();
  hold2.Close();
  drive_.fs().RunPendingOperations();
  EXPECT_TRUE(drive_.Exists("C:\\App\\locked1.dll"));
  EXPECT_FALSE(drive_.Exists("C:\\App\\locked2.dll"));
}

// Three spellings over two pattern lines lead to the same file: the exact name, "*.dll" and
// "h?ld.*" with a full path. Because the file is held, a repeated attempt would show up as a
// second failure in the log.
TEST_F(RunDeletionsTest, AFileNamedTwiceIsTriedOnce) {
  drive_.Write("C:\\App\\held.dll", "x");
  FileObject hold(drive_.fs());
  ASSERT_EQ(hold.Open("C:\\App\\held.dll", kModeWriteFile & ~kOpenCreationMask),
            FileError::kSuccess);
  Array<FileDeletion> records;
  records.Add({"held.dll;*.dll\r\nC:\\App\\h?ld.*", 0, "", kDeletionAtInstall});
  RunFileDeletions(records, true, services_);
  const String text = log_.Contents();
  EXPECT_EQ(text.Find("Failed to delete file 'C:\\App\\held.dll'"), 0) << text.c_str();
  // The first entry sits at offset 0, so a search from offset 1 finds only a repeated one; -1
  // means there is none.
  EXPECT_EQ(text.Find("Failed to delete", int32_t{1}, 0u), -1) << text.c_str();
}

// A record leaves the list once its file is deleted or its deletion is deferred to the reboot; one
// that fails or finds nothing stays. The first held.txt record fails without keeping the last one
// from trying the same file again, and that later record is what sets reboot_required.
TEST_F(RunDeletionsTest, UninstallationRemovesDoneRecordsAndLogsNothing) {
  drive_.Write("C:\\App\\a.txt", "x");
  drive_.Write("C:\\App\\held.txt", "x");
  FileObject hold(drive_.fs());
  ASSERT_EQ(hold.Open("C:\\App\\held.txt", kModeWriteFile & ~kOpenCreationMask),
            FileError::kSuccess);
  Array<FileDeletion> records;
  records.Add({"a.txt", 0, "", kDeletionAtUninstall});
  records.Add({"held.txt", 0, "", kDeletionAtUninstall});  // fails, stays listed
  records.Add({"missing.txt", 0, "", kDeletionAtUninstall});
  records.Add({"a.txt", 0, "", kDeletionAtInstall});  // not for this run
  records.Add({"held.txt", 0, "", kDeletionAtUninstall | kDeletionRebootFallback});
  const DeletionOutcome outcome = RunFileDeletions(records, false, services_);
  EXPECT_TRUE(outcome.reboot_required);
  EXPECT_FALSE(drive_.Exists("C:\\App\\a.txt"));
  ASSERT_EQ(records.Count(), 3);
  EXPECT_EQ(records[0].pattern, "held.txt");
  EXPECT_EQ(records[1].pattern, "missing.txt");
  // The flags tell which a.txt record is left, as the deleted one had the same pattern.
  EXPECT_EQ(records[2].flags, kDeletionAtInstall);
  EXPECT_EQ(log_.Contents(), "");
}

TEST_F(RunDeletionsTest, InvalidDateIsCorruptOnlyWhenItMatters) {
  drive_.Write("C:\\App\\x.dat", "x");
  Array<FileDeletion> harmless;
  harmless.Add({"nothing-here.*", kDeleteIfDateEqual, "31/31/2005", kDeletionAtInstall});
  harmless.Add({"x.dat", kDeleteIfDateEqual, "31/31/2005", kDeletionAtUninstall});
  EXPECT_EQ(testing::FatalTextOf([&] { RunFileDeletions(harmless, true, services_); }),
            "(no stop)");

  Array<FileDeletion> corrupt;
  corrupt.Add({"x.dat", kDeleteIfDateEqual, "31/31/2005", kDeletionAtInstall});
  const std::string text =
      testing::FatalTextOf([&] { RunFileDeletions(corrupt, true, services_); });
  EXPECT_NE(text.find("65"), std::string::npos) << text;
  EXPECT_TRUE(drive_.Exists("C:\\App\\x.dat"));
}

#endif  // TESS_HAVE_SCRATCH_DRIVE

}  // namespace
}  // namespace tess
