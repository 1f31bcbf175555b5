#include "install/earlier_record.h"

#include <gtest/gtest.h>

#include "install/product_registration.h"
#include "system/memory_registry.h"
#include "tests/unit/install/install_test_support.h"

namespace tess::testing {
namespace {

Array<String> BodyLines(const UninstallRecord& record) {
  Array<String> lines;
  for (String line : record.uninstall_list.text().Split('\n')) {
    line.Trim();
    if (!line.empty()) lines.Add(line);
  }
  return lines;
}

EarlierRecord Earlier(std::initializer_list<const char*> body, const char* dat_path) {
  EarlierRecord earlier;
  earlier.found = true;
  earlier.dat_path = dat_path;
  earlier.uninstaller = "C:\\App\\Uninstall\\Uninstall.exe";
  for (const char* line : body) earlier.contents.body_lines.Add(line);
  return earlier;
}

// Version 2.5.0 over 2.4.1: the new package no longer ships quillpad.exe and its
// shortcut. The earlier lines it does not name follow the new ones, once each, with
// letter case ignored; the new lines stay as they are.
TEST(EarlierRecord, TheNewRecordKeepsWhatOnlyTheEarlierOneNamed) {
  UninstallRecord record;
  UninstallList& list = record.uninstall_list;
  list.RecordUninstallPath("C:\\App\\bin", UninstallPathKind::kFolder);
  list.RecordUninstallPath("C:\\App\\bin\\quill.exe", UninstallPathKind::kFile);
  list.RecordUninstallPath("C:\\App\\bin\\quill.exe", UninstallPathKind::kFile);
  record.created_folders.Add("C:\\Program Files\\Featherlight");
  record.created_keys.Add("\\HKCU\\Software\\Featherlight");

  EarlierRecord earlier =
      Earlier({"~C:\\APP\\BIN", "c:\\app\\bin\\QUILL.EXE", "C:\\App\\bin\\quillpad.exe",
               "~C:\\Users\\u\\Start Menu\\Programs\\Quill",
               "C:\\Users\\u\\Start Menu\\Programs\\Quill\\Quill Pad.LNK", "",
               "C:\\App\\bin\\quillpad.exe"},
              "C:\\App\\Uninstall\\Uninstall.DAT");
  earlier.contents.created_folders.Add("c:\\program files\\featherlight");
  earlier.contents.created_keys.Add("\\HKLM\\Software\\Featherlight");
  KeepEarlierEntries(record, earlier, "C:\\App\\Uninstall\\uninstall.dat",
                     "C:\\App\\Uninstall\\Uninstall.exe");

  EXPECT_EQ(
      BodyLines(record),
      Array<String>({"~C:\\App\\bin", "C:\\App\\bin\\quill.exe", "C:\\App\\bin\\quill.exe",
                     "C:\\App\\bin\\quillpad.exe", "~C:\\Users\\u\\Start Menu\\Programs\\Quill",
                     "C:\\Users\\u\\Start Menu\\Programs\\Quill\\Quill Pad.LNK"}));
  EXPECT_EQ(record.created_folders, Array<String>({"C:\\Program Files\\Featherlight"}));
  EXPECT_EQ(record.created_keys,
            Array<String>({"\\HKCU\\Software\\Featherlight", "\\HKLM\\Software\\Featherlight"}));

  // Nothing is added when there is no earlier record.
  UninstallRecord fresh;
  KeepEarlierEntries(fresh, EarlierRecord(), "C:\\App\\Uninstall.DAT", "C:\\App\\u.exe");
  EXPECT_TRUE(fresh.uninstall_list.empty());
}

// An earlier record in another uninstall-data folder goes with the product as well: its
// file, its folder and its uninstaller.
TEST(EarlierRecord, AnEarlierRecordElsewhereIsListedToo) {
  UninstallRecord record;
  const EarlierRecord earlier = Earlier({"C:\\App\\a.txt"}, "C:\\App\\Old\\Uninstall.DAT");
  KeepEarlierEntries(record, earlier, "C:\\App\\New\\Uninstall.DAT", "C:\\App\\New\\u.exe");
  EXPECT_EQ(BodyLines(record),
            Array<String>({"C:\\App\\a.txt", "C:\\App\\Old\\Uninstall.DAT", "~C:\\App\\Old",
                           "C:\\App\\Uninstall\\Uninstall.exe"}));
}

#if defined(TESS_HAVE_SCRATCH_DRIVE)
TEST(EarlierRecord, ReadOnlyForTheSameLocation) {
  ScratchDrive drive;
  MemoryRegistry registry;
  const String key = String(kUninstallKeyPath) + "\\Quill";
  registry.SetString(RegistryRoot::kLocalMachine, key, "InstallLocation", "C:\\App");
  registry.SetString(RegistryRoot::kLocalMachine, key, "UninstallSubdir", "Uninstall");
  registry.SetString(RegistryRoot::kLocalMachine, key, "UninstallString",
                     "\"C:\\App\\Uninstall\\Uninstall.exe\" /u:\"Quill\"");
  drive.Write("C:\\App\\Uninstall\\Uninstall.DAT",
              "C:\\App\\old.exe\r\n\r\n\r\n[Strings]\r\n~999\r\nT\r\n~0\r\n\r\n\r\n"
              "[CreatedFolders]\r\nC:\\Vendor\r\n");

  const EarlierRecord same = ReadEarlierRecord(registry, drive.fs(), "Quill", "c:\\app\\");
  ASSERT_TRUE(same.found);
  EXPECT_EQ(same.dat_path, "C:\\App\\Uninstall\\Uninstall.DAT");
  EXPECT_EQ(same.uninstaller, "C:\\App\\Uninstall\\Uninstall.exe");
  EXPECT_EQ(same.contents.body_lines[0], "C:\\App\\old.exe");
  EXPECT_EQ(same.contents.created_folders, Array<String>({"C:\\Vendor"}));

  // Another location, another product, or no record file: nothing to keep.
  EXPECT_FALSE(ReadEarlierRecord(registry, drive.fs(), "Quill", "D:\\App").found);
  EXPECT_FALSE(ReadEarlierRecord(registry, drive.fs(), "Other", "C:\\App").found);
  drive.fs().RemoveFile("C:\\App\\Uninstall\\Uninstall.DAT");
  EXPECT_FALSE(ReadEarlierRecord(registry, drive.fs(), "Quill", "C:\\App").found);
  EXPECT_EQ(registry.OpenHandleCount(), 0);
}
#endif

}  // namespace
}  // namespace tess::testing
