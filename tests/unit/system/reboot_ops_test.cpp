/*
 * Exercises the functions that put off file deletions and moves until the next restart, and those
 * that take such entries back. The prune tests build multi-string values as bytes and compare
 * whole results, so a changed byte in a foreign entry fails. The delete and move tests run on real
 * files in a FileTestFolder and look into its pending list through PendingHolds. That list can be
 * the system's own, so a test that registers an entry has to prune it, or see it carried out,
 * before it ends.
 */
#include <gtest/gtest.h>

#include <string>

#include "system/path.h"
#include "system/reboot_ops.h"
#include "tests/unit/system/file_test_support.h"

namespace tess {
namespace {

using testing::FileTestFolder;

// A multi-string value from ASCII items; "" items stay, the list terminator is added.
String MultiString(std::initializer_list<const char*> items, bool terminator = true) {
  String data;
  for (const char* item : items) {
    // Each ASCII character becomes one UTF-16 little-endian unit, the byte and then a zero: "C:"
    // is stored as 43 00 3A 00.
    for (const char* p = item; *p; ++p) data.Append(*p).Append('\0');
    // An empty item adds just this NUL unit, which is how the partner of a deletion is stored. The
    // length is passed because the text consists of zeros.
    data.Append("\0\0", 2);
  }
  if (terminator) data.Append("\0\0", 2);
  return data;
}

// Keeps the list in memory, so pruning can be checked without touching the system's list. The
// write counter tells a skipped write from a write of equal bytes, which the data alone cannot
// show.
class FakeStore : public PendingOperationsStore {
 public:
  bool Read(String* out) override {
    // Models a system that has no pending list at all, which differs from an empty one; *out stays
    // as it was.
    if (!present) return false;
    *out = data;
    return true;
  }
  bool Write(const String& bytes) override {
    ++writes;
    data = bytes;
    return true;
  }
  bool present = true;
  String data;
  int writes = 0;
};

// Items form pairs of source and partner. An empty partner means a deletion, a partner with "!" a
// move that replaces its destination. A pair is obsolete when the path to be deleted or
// overwritten is one of the keys.
TEST(RebootPrune, RemovesOnlyObsoleteEntriesByteForByte) {
  Vector<String> keys = {PendingPathKey("C:\\App\\A.dll"), PendingPathKey("c:\\app\\b.dll")};
  // The removed field counts pairs, not items: "both kinds at once" drops four items and expects
  // 2.
  struct Case {
    const char* name;
    String data;
    String expected;
    int removed;
  } cases[] = {
      {"deletion of an installed file; foreign move and deletion stay",
       MultiString({"\\??\\C:\\other.txt", "", "\\??\\c:\\APP\\a.dll", "",
                    "\\??\\C:\\x.tmp", "!\\??\\D:\\y.txt"}),
       MultiString({"\\??\\C:\\other.txt", "", "\\??\\C:\\x.tmp", "!\\??\\D:\\y.txt"}), 1},
      {"move onto an installed file",
       MultiString({"\\??\\C:\\App\\NVT1.tmp", "!\\??\\C:\\App\\b.dll", "\\??\\C:\\z", ""}),
       MultiString({"\\??\\C:\\z", ""}), 1},
      {"both kinds at once", MultiString({"\\??\\C:\\App\\A.dll", "", "\\??\\C:\\t.tmp",
                                          "!\\??\\C:\\App\\A.dll"}),
       MultiString({}), 2},
      {"a source without partner counts as a deletion",
       MultiString({"\\??\\C:\\q", "", "\\??\\C:\\App\\b.dll"}), MultiString({"\\??\\C:\\q", ""}),
       1},
      {"an unterminated value loses only the entry", MultiString({"\\??\\C:\\App\\b.dll", "",
                                                                  "\\??\\C:\\k", ""}, false),
       MultiString({"\\??\\C:\\k", ""}, false), 1},
      {"an empty source names nothing of ours", MultiString({"", "", "\\??\\C:\\App\\A.dll", ""}),
       MultiString({"", ""}), 1},
      {"nothing to do", MultiString({"\\??\\C:\\other", ""}), MultiString({"\\??\\C:\\other", ""}),
       0},
  };
  for (auto& c : cases) {
    PruneResult result = PrunePendingData(c.data, keys);
    EXPECT_EQ(result.changed, c.removed > 0) << c.name;
    EXPECT_EQ(result.data.str(), c.expected.str()) << c.name;
    int lines = 0;
    // Each removed entry logs one line ending in CR LF. Stepping by 2 moves past the line end just
    // found; without it the search would find the same one forever.
    for (int32_t at = 0; (at = result.log.Find("\r\n", 2, at)) >= 0; at += 2) ++lines;
    EXPECT_EQ(lines, c.removed) << c.name;
  }
}

TEST(RebootPrune, OddByteLengthNonAsciiAndLogTexts) {
  // A foreign entry with U+00FC, then an entry of ours, the terminator and a stray byte.
  String foreign = MultiString({"\\??\\C:\\"}, false);
  // Cuts the item's NUL unit so that the next append continues its text: FC 00 is the letter, 00
  // 00 ends the item, and the last 00 00 is the empty partner.
  foreign.Truncate(foreign.length() - 2);
  foreign.Append("\xfc\0\0\0\0\0", 6);
  String ours = MultiString({"\\??\\C:\\NVT2.tmp", "!\\??\\C:\\App\\A.dll"}, false);
  String data = foreign + ours;
  // Two zero bytes end the list and "A" is half a unit, so the total length is odd. Pruning has to
  // carry this tail through unchanged.
  data.Append("\0\0A", 3);
  PruneResult result = PrunePendingData(data, {PendingPathKey("C:\\app\\a.dll")});
  String expected = foreign;
  expected.Append("\0\0A", 3);
  EXPECT_EQ(result.data.str(), expected.str());
  // The log spells the path as the entry does, not as the key, which was given in lower case.
  EXPECT_EQ(result.log.str(), "File \"C:\\App\\A.dll\" was removed from the list of pending moves.\r\n");
  // Dropping a move leaves its source file without a purpose, so that path is handed back for
  // deletion. A dropped deletion has no such file.
  ASSERT_EQ(result.obsolete_sources.Count(), 1);
  EXPECT_EQ(result.obsolete_sources[0].str(), "|C:\\NVT2.tmp");

  result = PrunePendingData(MultiString({"\\??\\C:\\App\\A.dll", ""}), {PendingPathKey("C:\\App\\A.dll")});
  EXPECT_EQ(result.log.str(),
            "File \"C:\\App\\A.dll\" was removed from the list of pending deletions.\r\n");
  // A "|" path matches the same entry.
  EXPECT_EQ(PendingPathKey("|C:\\APP\\a.dll"), PendingPathKey("C:\\App\\A.dll"));
}

TEST(RebootPrune, ApplyDeletesStaleSourcesAndWritesOnlyOnChange) {
  FileTestFolder folder;
  folder.Write("NVT9.tmp", "stale");
  folder.Write("app.dll", "fresh");
  String temp = folder.Path("NVT9.tmp");
  String installed = folder.Path("app.dll");
  FakeStore store;
  store.data = MultiString({(String("\\??\\") + temp).c_str(),
                            (String("!\\??\\") + installed).c_str(), "\\??\\C:\\foreign", ""});
  String log;
  // Takes plain paths, whereas PrunePendingData wants keys made by PendingPathKey.
  PrunePendingOperations(folder.fs(), store, {installed}, &log);
  EXPECT_EQ(store.writes, 1);
  EXPECT_EQ(store.data.str(), MultiString({"\\??\\C:\\foreign", ""}).str());
  EXPECT_FALSE(FileExists(folder.fs(), temp)) << "the stale source is gone";
  // The entry named this file as its destination, yet it is the installed one and must survive.
  EXPECT_EQ(folder.Read("app.dll"), "fresh");
  EXPECT_TRUE(log.StartsWith("\r\nFile \"")) << log.c_str();

  // The first call already removed the entry, so there is nothing left to change. A null log has
  // to be accepted too.
  PrunePendingOperations(folder.fs(), store, {installed}, nullptr);
  EXPECT_EQ(store.writes, 1) << "unchanged lists are not written";
  // When the list cannot be read, pruning must not create one by writing an empty value.
  store.present = false;
  PrunePendingOperations(folder.fs(), store, {installed}, &log);
  EXPECT_EQ(store.writes, 1);
}

// A missing section is appended, with a line break first only if the text does not end in one:
// "x=1" gets it, "[other]\r\n" does not. An existing header matches in any case, keeps its
// spelling, and the new line goes ahead of A=B.
TEST(RebootWininit, EntriesGoFirstUnderTheHeader) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"", "[rename]\r\nNUL=C:\\PROGRA~1\\APP\\OLD.DLL"},
      {"[other]\r\nx=1", "[other]\r\nx=1\r\n[rename]\r\nNUL=C:\\PROGRA~1\\APP\\OLD.DLL"},
      {"[other]\r\n", "[other]\r\n[rename]\r\nNUL=C:\\PROGRA~1\\APP\\OLD.DLL"},
      {"[Rename]\r\nA=B\r\n", "[Rename]\r\nNUL=C:\\PROGRA~1\\APP\\OLD.DLL\r\nA=B\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InsertWininitEntry(c.text, "NUL", "C:\\PROGRA~1\\APP\\OLD.DLL").str(), c.expected)
        << c.text;
  }
}

TEST(RebootDelete, OptionsOnRealFiles) {
  FileTestFolder folder;
  FileSystem& fs = folder.fs();
  folder.Write("plain.txt", "x");
  folder.Write("full.txt", "data");
  folder.Write("empty.txt", "");
  folder.Write("ro.txt", "x");
  SetFileAttributesMasked(fs, folder.Path("ro.txt"), kAttrReadOnly, kAttrReadOnly);

  EXPECT_FALSE(DeleteFileWithOptions(fs, "", 0));
  EXPECT_EQ(fs.LastError(), syserr::kInvalidParameter);
  // A file with content is refused with the error for a folder that is not empty; callers of
  // kDeleteOnlyIfEmpty have to test for that code.
  EXPECT_FALSE(DeleteFileWithOptions(fs, folder.Path("full.txt"), kDeleteOnlyIfEmpty));
  EXPECT_EQ(fs.LastError(), syserr::kDirNotEmpty);
  EXPECT_TRUE(DeleteFileWithOptions(fs, folder.Path("empty.txt"), kDeleteOnlyIfEmpty));
  EXPECT_TRUE(DeleteFileWithOptions(fs, folder.Path("plain.txt"), 0));
  // A read-only file goes only when its attributes are reset first.
  EXPECT_FALSE(DeleteFileWithOptions(fs, folder.Path("ro.txt"), kDeleteKeepAttributes));
  EXPECT_TRUE(DeleteFileWithOptions(fs, folder.Path("ro.txt"), 0));
  // Three files are gone and only full.txt is left.
  EXPECT_EQ(folder.CountEntries(folder.root()), 1);
  // A missing file is not deferred.
  String before;
  // Reading may fail where no list exists. Keeping that result lets the check below also catch a
  // list created by the failed deletion.
  bool had = folder.pending().Read(&before);
  EXPECT_FALSE(DeleteFileWithOptions(fs, folder.Path("none.txt"), kDeleteRebootFallback));
  EXPECT_EQ(fs.LastError(), syserr::kFileNotFound);
  String after;
  EXPECT_EQ(folder.pending().Read(&after), had);
  EXPECT_EQ(after.str(), before.str());
}

// Whether the pending list holds the path as a deletion (with an empty partner) or as
// the destination of a move.
bool PendingHolds(PendingOperationsStore& store, const String& path, bool as_deletion) {
  String data;
  if (!store.Read(&data)) return false;
  Vector<PendingItem> items = ParsePendingItems(data);
  String key = PendingPathKey(path);
  // The condition amounts to i < Count, so a last source without partner is visited too: with 3
  // items, i = 2 gets an empty partner.
  for (int32_t i = 0; i + 1 < items.Count() + 1; i += 2) {
    String partner = i + 1 < items.Count() ? items[i + 1].text : String();
    const String& probe = as_deletion ? items[i].text : partner;
    String probe_key = StripPendingPrefix(probe).Lowered();
    // Testing the partner keeps the kinds apart; otherwise the source of a move would pass for a
    // deletion.
    if (probe_key == key && (partner.empty() == as_deletion)) return true;
  }
  return false;
}

TEST(RebootDelete, LockedFileIsDeferredWithTheFallback) {
  FileTestFolder folder;
  folder.Write("busy.dll", "x");
  String path = folder.Path("busy.dll");
  // While this handle is open the file cannot be deleted at once, which forces the choice between
  // failure and deferral.
  FileObject holder(folder.fs());
  ASSERT_EQ(holder.Open(path, kOpenMustExist), FileError::kSuccess);
  EXPECT_FALSE(DeleteFileWithOptions(folder.fs(), path, 0));
  EXPECT_TRUE(DeleteFileWithOptions(folder.fs(), path, kDeleteRebootFallback));
  EXPECT_TRUE(PendingHolds(folder.pending(), path, true));
  holder.Close();
  // Tidy the system's list again.
  PrunePendingOperations(folder.fs(), folder.pending(), {path}, nullptr);
  EXPECT_FALSE(PendingHolds(folder.pending(), path, true));
}

TEST(RebootMove, OptionsOnRealFiles) {
  FileTestFolder folder;
  FileSystem& fs = folder.fs();
  folder.Write("a.txt", "A");
  folder.Write("b.txt", "B");
  String a = folder.Path("a.txt");
  String b = folder.Path("b.txt");
  EXPECT_FALSE(MoveFileWithOptions(fs, "", 0, b));
  EXPECT_EQ(fs.LastError(), syserr::kInvalidName);
  EXPECT_FALSE(MoveFileWithOptions(fs, folder.Path("none"), 0, b));
  EXPECT_EQ(fs.LastError(), syserr::kFileNotFound);
  // Moving a file onto itself succeeds and must not lose it, since the later moves still need
  // a.txt.
  EXPECT_TRUE(MoveFileWithOptions(fs, a, 0, a));
  EXPECT_FALSE(MoveFileWithOptions(fs, a, kMoveFailIfExists, b));
  EXPECT_EQ(fs.LastError(), syserr::kFileExists);
  EXPECT_FALSE(MoveFileWithOptions(fs, a, kMoveDestinationMustExist, folder.Path("c.txt")));
  EXPECT_EQ(fs.LastError(), syserr::kFileNotFound);
  SetFileAttributesMasked(fs, b, kAttrReadOnly, kAttrReadOnly);
  EXPECT_FALSE(MoveFileWithOptions(fs, a, kMoveFailIfReadOnly, b));
  EXPECT_EQ(fs.LastError(), syserr::kAccessDenied);
  // Replacing, even a read-only destination.
  EXPECT_TRUE(MoveFileWithOptions(fs, a, 0, b));
  EXPECT_EQ(folder.Read("b.txt"), "A");
  // Into a new folder, relative to the source.
  EXPECT_TRUE(MoveFileWithOptions(fs, b, kMoveCreateFolders | kMoveIntoFolder | kMoveRelativeToSource,
                                  "sub\\deeper"));
  // With kMoveIntoFolder the target text names a folder, so the file keeps its name; the folder is
  // taken from where b.txt lies.
  EXPECT_EQ(folder.Read("sub\\deeper\\b.txt"), "A");

  // A failed move leaves the destination in place.
  folder.Write("c.txt", "C");
  folder.Write("d.txt", "D");
  {
    // The source is blocked, not the destination, so an implementation that deleted d.txt first
    // would lose it here.
    FileObject holder(fs);
    ASSERT_EQ(holder.Open(folder.Path("c.txt"), kOpenMustExist), FileError::kSuccess);
    EXPECT_FALSE(MoveFileWithOptions(fs, folder.Path("c.txt"), 0, folder.Path("d.txt")));
    EXPECT_EQ(fs.LastError(), syserr::kSharingViolation);
  }
  EXPECT_EQ(folder.Read("d.txt"), "D");
}

TEST(RebootMove, DeferredMoveKeepsTheDestinationAndSetsBusy) {
  FileTestFolder folder;
  folder.Write("target.dll", "old");
  String target = folder.Path("target.dll");
  RebootReplacement staged =
      StageRebootReplacement(folder.fs(), target, "new", 3, 132670224000000000ULL);
  ASSERT_EQ(staged.stage, RebootReplacement::Stage::kRegistered);
  // A registered replacement still reports kBusy, in the result and as last error, so the caller
  // can tell that a restart is needed.
  EXPECT_EQ(staged.error, syserr::kBusy);
  EXPECT_EQ(folder.fs().LastError(), syserr::kBusy);
  EXPECT_EQ(folder.Read("target.dll"), "old") << "not deleted beforehand";
  EXPECT_TRUE(PendingHolds(folder.pending(), target, false));
  // The temporary file lies beside its target. Its path uses short names, so the expected folder
  // is shortened as well.
  EXPECT_EQ(ParentFolder(staged.temp_path).Lowered(), ParentFolder(ShortPath(folder.fs(), target)).Lowered());
  if (folder.Restart()) {
    EXPECT_EQ(folder.Read("target.dll"), "new");
  } else {
    // No restart here: the entry is dropped again, and with it the temporary file.
    PrunePendingOperations(folder.fs(), folder.pending(), {target}, nullptr);
    EXPECT_FALSE(FileExists(folder.fs(), staged.temp_path));
  }
  EXPECT_FALSE(PendingHolds(folder.pending(), target, false));
  // Only target.dll is left: the temporary file was either moved onto it or deleted.
  EXPECT_EQ(folder.CountEntries(folder.root()), 1);
}

}  // namespace
}  // namespace tess
