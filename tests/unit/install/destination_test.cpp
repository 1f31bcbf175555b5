#include <gtest/gtest.h>

#include "install/file_destinations.h"

namespace tess {
namespace {

FileFolders Folders() {
  FileFolders f;
  f.install_dir = "C:\\App";
  f.shared_dir = "C:\\Common\\Shared";
  f.uninstall_data_dir = "C:\\App\\Uninstall";
  f.system_dir = "C:\\Windows\\System32";
  f.fonts_dir = "C:\\Windows\\Fonts";
  return f;
}

TEST(FileDestination, FollowsKindFlagsAndTarget) {
  struct Case {
    FileKind kind;
    int32_t flags;
    const char* name;
    const char* target;
    const char* path;
    const char* new_name;
    bool create;
  } cases[] = {
      {FileKind::kAppFile, 0, "bin\\a.exe", "", "C:\\App\\bin\\a.exe", "bin\\a.exe", true},
      {FileKind::kSharedFile, 0, "s.dll", "", "C:\\Common\\Shared\\s.dll", "s.dll", false},
      {FileKind::kFontFile, 0, "f.ttf", "", "C:\\Windows\\Fonts\\f.ttf", "f.ttf", false},
      {FileKind::kSystemComServer, 0, "c.dll", "", "C:\\Windows\\System32\\c.dll", "c.dll", false},
      {FileKind::kControlPanelApplet, 0, "p.cpl", "", "C:\\App\\p.cpl", "p.cpl", true},
      // The uninstall data folder wins over the kind, and nothing is created there.
      {FileKind::kAppFile, kToUninstallDataFolder, "u.ico", "", "C:\\App\\Uninstall\\u.ico",
       "u.ico", false},
      // A target without a backslash renames within the kind's folder.
      {FileKind::kSystemFile, 0, "r.dll", "renamed.dll", "C:\\Windows\\System32\\renamed.dll",
       "renamed.dll", false},
      // A folder target takes the file name part of the name and is created.
      {FileKind::kAppFile, 0, "docs\\readme.txt", "%InstallDir%\\Help\\",
       "C:\\App\\Help\\readme.txt", "docs\\readme.txt", true},
      // A doubled closing backslash counts once.
      {FileKind::kAppFile, 0, "x.txt", "%InstallDir%\\Sub\\\\", "C:\\App\\Sub\\x.txt", "x.txt",
       true},
      // Relative targets resolve against the shared folder for shared files...
      {FileKind::kSharedFile, 0, "s.dll", "..\\Other\\", "C:\\Common\\Other\\s.dll", "s.dll", true},
      // ...and against the installation directory otherwise; absolute and UNC stay.
      {FileKind::kAppFile, 0, "a.txt", "Data\\b.txt", "C:\\App\\Data\\b.txt", "a.txt", true},
      {FileKind::kFontFile, 0, "f.ttf", "D:\\Fonts\\g.ttf", "D:\\Fonts\\g.ttf", "f.ttf", true},
      {FileKind::kAppFile, 0, "a.txt", "\\\\srv\\share\\", "\\\\srv\\share\\a.txt", "a.txt", true},
  };
  auto expand = [](String& text) { text.ReplaceAll("%InstallDir%", "C:\\App"); };
  for (const Case& c : cases) {
    FileRecord record;
    record.kind = c.kind;
    record.flags = c.flags;
    record.name = c.name;
    record.target = c.target;
    FileDestination d = ResolveFileDestination(record, Folders(), expand);
    EXPECT_EQ(d.path, c.path) << c.name << " / " << c.target;
    EXPECT_EQ(d.name, c.new_name) << c.name << " / " << c.target;
    EXPECT_EQ(d.create_folders, c.create) << c.name << " / " << c.target;
  }
}

TEST(FileDestination, SystemAndFontsFoldersFallBackToTheWindowsFolder) {
  EXPECT_EQ(SystemDirectoryFor("C:\\WINNT\\SYS", "C:\\WINNT", true), "C:\\WINNT\\SYS");
  EXPECT_EQ(SystemDirectoryFor("", "C:\\WINNT", true), "C:\\WINNT\\System32");
  EXPECT_EQ(SystemDirectoryFor("", "C:\\WINDOWS", false), "C:\\WINDOWS\\System");
  EXPECT_EQ(FontsDirectoryFor("", "C:\\WINDOWS"), "C:\\WINDOWS\\Fonts");
  EXPECT_EQ(FontsDirectoryFor("E:\\F", "C:\\WINDOWS"), "E:\\F");
}

}  // namespace
}  // namespace tess
