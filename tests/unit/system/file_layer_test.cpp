/*
 * Checks the file layer from error texts up to whole-file replacement, temporary files and drive
 * queries, on a folder that each test makes for itself. Calls go either straight to that folder's
 * file system or through a ProbeFileSystem laid over it, which counts opens, sleeps and drive
 * queries, and fails writes or the replacement step on request. Failures are checked at two
 * levels: the FileError a call returns, and the system error left in LastError. The tests share no
 * state, but inside a test the steps build on each other, so their order matters.
 */
#include "system/file_layer.h"

#include <gtest/gtest.h>

#include <string>

#include "system/path.h"
#include "tests/unit/system/file_test_support.h"

namespace tess {
namespace {

using testing::FileTestFolder;
using testing::ProbeFileSystem;

TEST(FileErrorTexts, TableAndUnknownCodes) {
  EXPECT_STREQ(FileErrorText(0), "Success.");
  EXPECT_STREQ(FileErrorText(FileError::kLocked), "The file is locked by another application.");
  EXPECT_STREQ(FileErrorText(13), "The file's Read-Only attribute is set.");
  EXPECT_STREQ(FileErrorText(20), "The device is not ready (usually because no disk is inserted).");
  EXPECT_STREQ(FileErrorText(21), "The drive does not exist.");
  // Code 1 lies inside the range of known codes and 22 just past the highest one tested above, so
  // the lookup has to handle a gap as well as both ends.
  for (int32_t code : {1, 22, -1, 1000}) {
    EXPECT_STREQ(FileErrorText(code), "An unknown error occurred.") << code;
  }
}

// The three flags only matter for errors 3 and 5. Error 3 becomes kNoDrive instead of
// kDirectoryMissing when the drive is absent; error 5 becomes kReadOnly only when write and
// read_only are both true, and stays kAccessDenied when either one is missing.
TEST(FileErrorTexts, SystemErrorMapping) {
  struct Case {
    uint32_t error;
    bool write, read_only, drive_absent;
    FileError expected;
  } cases[] = {
      {2, false, false, false, FileError::kNotFound},
      {3, false, false, false, FileError::kDirectoryMissing},
      {3, false, false, true, FileError::kNoDrive},
      {4, false, false, false, FileError::kTooManyOpen},
      {5, true, true, false, FileError::kReadOnly},
      {5, false, true, false, FileError::kAccessDenied},
      {5, true, false, false, FileError::kAccessDenied},
      {15, false, false, false, FileError::kNoDrive},
      {21, false, false, false, FileError::kDeviceNotReady},
      {32, false, false, false, FileError::kLocked},
      {80, false, false, false, FileError::kAlreadyExists},
      {87, false, false, false, FileError::kInvalidParameter},
      {123, false, false, false, FileError::kInvalidName},
      {51, false, false, false, FileError::kBadNetworkPath},
      {53, false, false, false, FileError::kBadNetworkPath},
      {64, false, false, false, FileError::kBadNetworkPath},
      {65, false, false, false, FileError::kBadNetworkPath},
      {67, false, false, false, FileError::kBadNetworkPath},
      {1203, false, false, false, FileError::kBadNetworkPath},
      {112, false, false, false, FileError::kUnknown},
  };
  for (const auto& c : cases) {
    // The message prints the error number alone, so a failure for 3 or 5 does not say which of
    // their rows it was.
    EXPECT_EQ(MapOpenError(c.error, c.write, c.read_only, c.drive_absent), c.expected) << c.error;
  }
}

TEST(FileObjectOpen, FailuresOnRealFolders) {
  FileTestFolder folder;
  // Must exist before the table runs: the kOpenCreateNew row expects to find the name taken.
  folder.Write("there.txt", "x");
  // The path has a folder part too, so it differs from the kDirectoryMissing row only in its
  // drive, and the expected code shows that the two cases are told apart.
  String missing_drive = String::Format("%c:\\x\\a.txt", folder.MissingDrive());
  struct Case {
    String path;
    uint32_t mode;
    FileError expected;
  } cases[] = {
      {folder.Path("absent.txt"), kOpenMustExist, FileError::kNotFound},
      {folder.Path("no\\such\\a.txt"), kOpenMustExist, FileError::kDirectoryMissing},
      {missing_drive, kOpenMustExist, FileError::kNoDrive},
      {folder.Path("there.txt"), kOpenCreateNew, FileError::kAlreadyExists},
      {"", kModeWriteFile, FileError::kInvalidName},
  };
  for (const auto& c : cases) {
    // A new object for each row, so that last_failure cannot be left over from the row before.
    FileObject file(folder.fs());
    EXPECT_EQ(file.Open(c.path, c.mode), c.expected) << c.path.c_str();
    EXPECT_EQ(file.last_failure().str(), FileErrorText(c.expected)) << c.path.c_str();
    EXPECT_FALSE(file.IsOpen());
  }
}

TEST(FileObjectOpen, ReadOnlyFileForWritingKeepsAccessDenied) {
  FileTestFolder folder;
  if (!folder.ReadOnlyEnforced()) GTEST_SKIP() << "read-only files are writable for this user";
  folder.Write("ro.txt", "keep");
  String path = folder.Path("ro.txt");
  // The third argument gives the new bit values, the fourth the mask of bits that may change. The
  // same constant in both sets that one bit.
  ASSERT_TRUE(SetFileAttributesMasked(folder.fs(), path, kAttrReadOnly, kAttrReadOnly));
  FileObject file(folder.fs());
  EXPECT_EQ(file.Open(path, kModeWriteFile), FileError::kReadOnly);
  // The caller gets the more precise kReadOnly, while the system error stays the plain access
  // denial. Finding out about the attribute must not overwrite LastError.
  EXPECT_EQ(folder.fs().LastError(), syserr::kAccessDenied);
  // Reading is still allowed.
  EXPECT_EQ(file.Open(path, kModeVerify), FileError::kSuccess);
  file.Close();
  EXPECT_EQ(folder.Read("ro.txt"), "keep");
  ASSERT_TRUE(ClearFileAttributes(folder.fs(), path, kAttrReadOnly));
  EXPECT_EQ(GetFileAttributesOf(folder.fs(), path) & kAttrReadOnly, 0u);
}

TEST(FileObjectOpen, LockedFileIsRetriedFiveTimesThenReported) {
  FileTestFolder folder;
  folder.Write("locked.txt", "x");
  String path = folder.Path("locked.txt");
  FileObject holder(folder.fs());
  // The holder has to stay open until the loop below is over, since it is what makes every open
  // there fail as locked.
  ASSERT_EQ(holder.Open(path, kModeWriteFile & ~kOpenCreationMask), FileError::kSuccess);

  // The counts include the first attempt: 6 opens are 1 plus 5 retries, with 5 sleeps of 100 ms on
  // average, 500 in total. kOpenRetryOnce adds one more open and one sleep of 650 - 500 = 150 ms;
  // kOpenNoSharingRetry leaves the first attempt alone.
  struct Case {
    uint32_t mode;
    int opens, sleeps;
    uint64_t slept_ms;
  } cases[] = {
      {kModeWriteFile, 6, 5, 500},
      {kModeWriteFile | kOpenNoSharingRetry, 1, 0, 0},
      {kModeWriteFile | kOpenRetryOnce, 7, 6, 650},
  };
  for (const auto& c : cases) {
    // A new probe for each row starts the counters at zero.
    ProbeFileSystem probe(folder.fs());
    FileObject file(probe);
    EXPECT_EQ(file.Open(path, c.mode), FileError::kLocked) << c.mode;
    EXPECT_EQ(probe.opens, c.opens) << c.mode;
    EXPECT_EQ(probe.sleeps, c.sleeps) << c.mode;
    EXPECT_EQ(probe.slept_ms, c.slept_ms) << c.mode;
    EXPECT_EQ(probe.LastError(), syserr::kSharingViolation);
  }
  // The existence test shares everything and succeeds; a locked file exists.
  EXPECT_TRUE(FileExists(folder.fs(), path));
  // With the holder gone the same mode succeeds, so the failures above came from the lock and not
  // from the mode or the path.
  holder.Close();
  FileObject file(folder.fs());
  EXPECT_EQ(file.Open(path, kModeWriteFile), FileError::kSuccess);
}

TEST(FileObjectOpen, ModeFlags) {
  FileTestFolder folder;
  folder.Write("a.txt", "abc");
  String path = folder.Path("a.txt");
  // One object serves all the opens below, mostly without a Close between them, so Open must also
  // work on an object that still has a file open.
  FileObject file(folder.fs());
  // Close-after is an existence and access test.
  EXPECT_EQ(file.Open(path, kModeExistenceTest), FileError::kSuccess);
  EXPECT_FALSE(file.IsOpen());
  // Read-only access refuses writes with its own text.
  ASSERT_EQ(file.Open(path, kModeVerify), FileError::kSuccess);
  EXPECT_FALSE(file.WriteBlock("x", 1));
  EXPECT_EQ(file.last_failure().str(), "Write access denied");
  // Write-only access refuses reads.
  ASSERT_EQ(file.Open(path, kOpenMustExist | kOpenNoRead), FileError::kSuccess);
  char byte = 0;
  EXPECT_FALSE(file.ReadBlock(&byte, 1));
  EXPECT_EQ(file.last_failure().str(), "Read access denied");
  // The path may come as UTF-16 units.
  String wide;
  // The String now carries UTF-16 units as raw bytes; only kOpenPathIsUtf16 tells Open to read it
  // that way. The size of 3 below shows that it reached the same file.
  ASSERT_TRUE(String::ToWide(path.c_str(), path.length(), kCodePageDefault, wide));
  ASSERT_EQ(file.Open(wide, kModeVerify | kOpenPathIsUtf16), FileError::kSuccess);
  EXPECT_EQ(file.Size(), 3);
  // A temporary file needs no path and is created empty.
  ASSERT_EQ(file.Open("", kOpenTemporary), FileError::kSuccess);
  // The name is chosen by Open, so it is fetched here for the prefix check and for the removal at
  // the end.
  String temp = file.path();
  EXPECT_TRUE(FileNamePart(temp).StartsWith("NVT")) << temp.c_str();
  EXPECT_EQ(file.Size(), 0);
  file.Close();
  // Close leaves a temporary file on disk, so the test deletes it. RemoveFile returns a system
  // error code, 0 for success.
  EXPECT_EQ(folder.fs().RemoveFile(temp), 0u);
}

TEST(FileObjectBlocks, FailureTexts) {
  FileTestFolder folder;
  folder.Write("a.bin", "12345");
  FileObject file(folder.fs());
  char buffer[16];
  // No file has been opened yet; this must be reported as such and not as a bad read.
  EXPECT_FALSE(file.ReadBlock(buffer, 1));
  EXPECT_EQ(file.last_failure().str(), "File not open");
  ASSERT_EQ(file.Open(folder.Path("a.bin"), kOpenMustExist), FileError::kSuccess);
  struct Case {
    bool read;
    void* buffer;
    int32_t count;
    const char* text;
  } cases[] = {
      {true, buffer, -1, "Illegal block size -1"},
      {false, buffer, -4, "Illegal block size -4"},
      {true, nullptr, 3, "read(NULL)"},
      {false, nullptr, 3, "NULL block pointer"},
      {true, buffer, 6, "Read past end of file"},
  };
  for (const auto& c : cases) {
    // Each row starts from the beginning, wherever the row before left the position. The last row
    // depends on it: 6 bytes asked from offset 0 of a 5-byte file must fail as a whole, not return
    // the 5 that are there.
    ASSERT_TRUE(file.Seek(0));
    bool ok = c.read ? file.ReadBlock(c.buffer, c.count) : file.WriteBlock(c.buffer, c.count);
    EXPECT_FALSE(ok) << c.text;
    EXPECT_EQ(file.last_failure().str(), c.text);
  }
  // Offset 1 plus 4 bytes ends exactly at the file's end, which is still a valid read.
  ASSERT_TRUE(file.Seek(1));
  ASSERT_TRUE(file.ReadBlock(buffer, 4));
  EXPECT_EQ(std::string(buffer, 4), "2345");
}

TEST(FileObjectBlocks, WritesGoOutInSlicesAndShortWritesFail) {
  FileTestFolder folder;
  // Two full slices and a rest of 1234 bytes, so both the repeated slice and the shorter last one
  // are used.
  std::string big(2 * FileObject::kWriteSlice + 1234, '\0');
  // i * 7 alone repeats every 256 bytes. The added i >> 12 shifts the pattern by one every 4096
  // bytes (byte 0 is 0, byte 4096 is 1), so slices that are swapped or written twice are more
  // likely to show.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + (i >> 12));
  {
    ProbeFileSystem probe(folder.fs());
    FileObject file(probe);
    ASSERT_EQ(file.Open(folder.Path("big.bin"), kModeWriteFile), FileError::kSuccess);
    ASSERT_TRUE(file.WriteBlock(big.data(), static_cast<int32_t>(big.size())));
    EXPECT_EQ(probe.largest_write, static_cast<uint32_t>(FileObject::kWriteSlice));
  }
  EXPECT_EQ(folder.Read("big.bin"), big);

  ProbeFileSystem probe(folder.fs());
  probe.short_writes = true;
  FileObject file(probe);
  ASSERT_EQ(file.Open(folder.Path("short.bin"), kModeWriteFile), FileError::kSuccess);
  // A write that the system accepts only in part counts as a failure, with a text of its own.
  EXPECT_FALSE(file.WriteBlock("abcd", 4));
  EXPECT_EQ(file.last_failure().str(), "Not all data could be written");
}

TEST(FileFolders, CreateFolderTree) {
  FileTestFolder folder;
  FileSystem& fs = folder.fs();
  String deep = folder.Path("a\\b\\c\\d");
  EXPECT_TRUE(CreateFolderTree(fs, deep));
  EXPECT_TRUE(FolderExists(fs, deep));
  EXPECT_TRUE(CreateFolderTree(fs, deep));  // already there
  // Part of the tree exists by now and the path ends in a backslash; neither may make the call
  // fail.
  EXPECT_TRUE(CreateFolderTree(fs, folder.Path("a\\b\\e\\")));
  EXPECT_TRUE(FolderExists(fs, folder.Path("a\\b\\e")));

  EXPECT_FALSE(CreateFolderTree(fs, ""));
  // An empty path must leave a system error behind too, for callers that look at LastError after a
  // false result.
  EXPECT_EQ(fs.LastError(), syserr::kDirectory);

  // A file in the way of the tree.
  folder.Write("file", "x");
  // A file stands where a parent folder is needed. The call fails, and the checks below make sure
  // the file was not replaced by a folder.
  EXPECT_FALSE(CreateFolderTree(fs, folder.Path("file\\sub")));
  EXPECT_FALSE(FolderExists(fs, folder.Path("file")));
  EXPECT_TRUE(FileExists(fs, folder.Path("file")));
}

TEST(FileWhole, ReplaceKeepsOldContentOnEveryFailure) {
  FileTestFolder folder;
  folder.Write("target.txt", "old content");
  String path = folder.Path("target.txt");

  // The disk fills up halfway through the new content.
  {
    ProbeFileSystem probe(folder.fs());
    probe.fail_writes_after = 3;
    EXPECT_EQ(WriteWholeFile(probe, path, "new content, longer", 19), FileError::kWriteFailed);
    // The disk-full error must outlive the cleanup: the temporary file is deleted after the failed
    // write, and that deletion may not overwrite LastError.
    EXPECT_EQ(probe.LastError(), syserr::kDiskFull);
  }
  EXPECT_EQ(folder.Read("target.txt"), "old content");
  EXPECT_EQ(folder.CountEntries(folder.root()), 1) << "the temporary file is removed";

  // The final replacement step fails.
  {
    ProbeFileSystem probe(folder.fs());
    probe.fail_replace = syserr::kAccessDenied;
    // The new content was written in full here and only the swap fails, so the old file must still
    // be whole and the temporary file gone.
    EXPECT_EQ(ReplaceFileContents(probe, path, "new", 3), FileError::kAccessDenied);
  }
  EXPECT_EQ(folder.Read("target.txt"), "old content");
  EXPECT_EQ(folder.CountEntries(folder.root()), 1);

  // Another program holds the file open.
  {
    FileObject holder(folder.fs());
    ASSERT_EQ(holder.Open(path, kOpenMustExist), FileError::kSuccess);
    EXPECT_EQ(WriteWholeFile(folder.fs(), path, "new", 3), FileError::kLocked);
  }
  EXPECT_EQ(folder.Read("target.txt"), "old content");

  // A read-only destination.
  if (folder.ReadOnlyEnforced()) {
    ASSERT_TRUE(SetFileAttributesMasked(folder.fs(), path, kAttrReadOnly, kAttrReadOnly));
    EXPECT_EQ(WriteWholeFile(folder.fs(), path, "new", 3), FileError::kReadOnly);
    // The attribute has to go before the successful write at the end, which would otherwise fail
    // with kReadOnly as well.
    ASSERT_TRUE(ClearFileAttributes(folder.fs(), path, kAttrReadOnly));
    EXPECT_EQ(folder.Read("target.txt"), "old content");
    EXPECT_EQ(folder.CountEntries(folder.root()), 1);
  }

  // And when nothing fails, the new content is in place.
  EXPECT_EQ(WriteWholeFile(folder.fs(), path, "new", 3), FileError::kSuccess);
  EXPECT_EQ(folder.Read("target.txt"), "new");
  EXPECT_EQ(WriteWholeFile(folder.fs(), "", "x", 1), FileError::kInvalidName);
  // Writing a file does not create missing parent folders.
  EXPECT_EQ(WriteWholeFile(folder.fs(), folder.Path("none\\x.txt"), "x", 1),
            FileError::kDirectoryMissing);
}

TEST(FileWhole, ANewNameIsWrittenInPlaceAndATakenOneTheSafeWay) {
  FileTestFolder folder;
  folder.Write("old.txt", "old");
  ASSERT_EQ(folder.fs().CreateFolder(folder.Path("dir")), 0u);
  struct Case {
    const char* name;
    bool written;
    int opens;  // -1: not counted
  } cases[] = {
      {"new.txt", true, 1},   // the create-new open is the only one
      {"old.txt", true, -1},  // replaced through a temporary file
      {"dir", false, -1},     // a folder of that name stays as it is
  };
  for (const Case& c : cases) {
    ProbeFileSystem probe(folder.fs());
    const FileError result = ReplaceFileContents(probe, folder.Path(c.name), "new", 3);
    // For the folder row only the failure is checked, not which code it gives.
    EXPECT_EQ(result == FileError::kSuccess, c.written) << c.name;
    if (c.opens >= 0) {
      // A count of 1 rules out a separate open to test for the name first, and a temporary file.
      EXPECT_EQ(probe.opens, c.opens) << c.name;
    }
  }
  EXPECT_EQ(folder.Read("new.txt"), "new");
  EXPECT_EQ(folder.Read("old.txt"), "new");
  EXPECT_TRUE(FolderExists(folder.fs(), folder.Path("dir")));
  // The three entries are old.txt, dir and new.txt.
  EXPECT_EQ(folder.CountEntries(folder.root()), 3) << "no temporary file is left";

  // A name in a missing folder is simply not there: no drive query for it.
  ProbeFileSystem probe(folder.fs());
  EXPECT_FALSE(FileExists(probe, folder.Path("none\\x.txt")));
  // A missing path needs a drive query only to choose between kDirectoryMissing and kNoDrive.
  // FileExists answers just yes or no, so it can do without one.
  EXPECT_EQ(probe.drives, 0);
}

TEST(FileWhole, AppendAndReadBack) {
  FileTestFolder folder;
  String path = folder.Path("log.txt");
  // The file does not exist yet: the first append creates it, the second must add at its end.
  EXPECT_EQ(AppendToFile(folder.fs(), path, "one\r\n", 5), FileError::kSuccess);
  EXPECT_EQ(AppendToFile(folder.fs(), path, "two\r\n", 5), FileError::kSuccess);
  EXPECT_EQ(folder.Read("log.txt"), "one\r\ntwo\r\n");
  String bytes;
  EXPECT_EQ(ReadWholeFile(folder.fs(), folder.Path("none.txt"), &bytes), FileError::kNotFound);
}

TEST(FileQueries, AttributesUnderMaskAndTimes) {
  FileTestFolder folder;
  folder.Write("f.txt", "x");
  String path = folder.Path("f.txt");
  FileSystem& fs = folder.fs();
  ASSERT_TRUE(SetFileAttributesMasked(fs, path, kAttrHidden | kAttrArchive, 0x1127));
  // The comparison uses the same mask, so attributes outside it that the system may set on its own
  // do not disturb the test.
  EXPECT_EQ(GetFileAttributesOf(fs, path) & 0x1127, kAttrHidden | kAttrArchive);
  // Bits outside the mask keep their old state.
  ASSERT_TRUE(SetFileAttributesMasked(fs, path, kAttrReadOnly, kAttrReadOnly));
  EXPECT_EQ(GetFileAttributesOf(fs, path) & 0x1127, kAttrHidden | kAttrArchive | kAttrReadOnly);
  ASSERT_TRUE(ClearFileAttributes(fs, path, kAttrReadOnly | kAttrHidden));
  EXPECT_EQ(GetFileAttributesOf(fs, path) & 0x1127, kAttrArchive);
  // A missing file gives a marker value, not 0, which would look like a file without attributes.
  EXPECT_EQ(GetFileAttributesOf(fs, folder.Path("none")), kAttrInvalid);

  // 2021-06-01 12:00:00 UTC as a FILETIME.
  const FileTime stamp = 132670224000000000ULL;
  // The stamp falls on a whole, even second, so it comes back exactly even from a file system that
  // stores write times in steps of two seconds.
  ASSERT_TRUE(SetFileTimes(fs, path, stamp, stamp));
  FileTime read = 0;
  ASSERT_TRUE(GetLastWriteTime(fs, path, &read));
  EXPECT_EQ(read, stamp);
  FileInfo info;
  ASSERT_TRUE(GetFileInfo(fs, path, &info));
  EXPECT_EQ(info.creation, stamp);
  EXPECT_EQ(info.size, 1);
  EXPECT_EQ(info.name.str(), "f.txt");
  EXPECT_FALSE(GetLastWriteTime(fs, folder.Path("none"), &read));
}

TEST(FileTemp, UniqueFilesWithPrefixExtensionAndFallback) {
  FileTestFolder folder;
  FileSystem& fs = folder.fs();
  String a = CreateUniqueTempFile(fs, folder.root(), "");
  String b = CreateUniqueTempFile(fs, folder.root(), ".log");
  // The extension may come without its dot; the result must still end in ".bat", not "bat" glued
  // to the name.
  String c = CreateUniqueTempFile(fs, folder.root(), "bat");
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_EQ(ParentFolder(a), folder.root());
  EXPECT_TRUE(FileNamePart(a).StartsWith("NVT")) << a.c_str();
  EXPECT_TRUE(b.EndsWith(".log")) << b.c_str();
  EXPECT_TRUE(c.EndsWith(".bat")) << c.c_str();
  EXPECT_TRUE(FileExists(fs, b));
  EXPECT_EQ(folder.CountEntries(folder.root()), 3) << "renaming leaves no .tmp behind";

  // A missing folder falls back to the system temporary folder unless told not to.
  String missing = folder.Path("none");
  EXPECT_TRUE(CreateUniqueTempFile(fs, missing, "", kTempNoFallback).empty());
  String fallback = CreateUniqueTempFile(fs, missing, "");
  ASSERT_FALSE(fallback.empty());
  // The system may spell its temporary folder in another case than the returned path, so the
  // comparison ignores case.
  EXPECT_TRUE(SamePathIgnoringCase(ParentFolder(fallback), fs.TempFolder())) << fallback.c_str();
  // This file lies outside the test folder, so the test removes it itself.
  EXPECT_EQ(fs.RemoveFile(fallback), 0u);

  // Without a short form the path itself comes back.
  EXPECT_FALSE(ShortPath(fs, a).empty());
  // Only the emulated file system is known to have no short names; on a real one the result may
  // differ from the path, so there it only has to be non-empty.
  if (folder.emulated()) {
    EXPECT_EQ(ShortPath(fs, a), a);
  }
}

TEST(FileQueries, DrivesAndFolderList) {
  FileTestFolder folder;
  FileSystem& fs = folder.fs();
  DriveFacts c = QueryDrive(fs, 'c');
  EXPECT_TRUE(c.present);
  EXPECT_TRUE(c.kinds & kDriveFixed);
  EXPECT_GT(c.free_bytes, 0);
  EXPECT_GT(c.cluster_size, 0);
  DriveFacts none = QueryDrive(fs, folder.MissingDrive());
  EXPECT_FALSE(none.present);

  folder.Write("x.txt", "12");
  ASSERT_TRUE(CreateFolderTree(fs, folder.Path("sub")));
  Vector<FileInfo> entries;
  ASSERT_EQ(fs.ListFolder(folder.root(), &entries), 0u);
  // Just the file and the subfolder: the "." and ".." entries of a Windows folder search must not
  // be listed.
  ASSERT_EQ(entries.Count(), 2);
  int folders = 0;
  // The loop tells entries apart by attribute, not position, since the order of the list is not
  // fixed. One folder among two entries leaves exactly one file.
  for (const FileInfo& e : entries) {
    if (e.attributes & kAttrDirectory) {
      ++folders;
      EXPECT_EQ(e.name.str(), "sub");
    } else {
      EXPECT_EQ(e.name.str(), "x.txt");
      EXPECT_EQ(e.size, 2);
    }
  }
  EXPECT_EQ(folders, 1);
}

}  // namespace
}  // namespace tess
