#include "uninstall/self_deletion.h"

#include <gtest/gtest.h>

#include "tests/unit/install/install_test_support.h"

namespace tess::testing {
namespace {

const Vector<String> kShellFolders = {"C:\\Users\\u\\Desktop", "C:\\Program Files"};

TEST(SelfDeletion, TheFoldersAfterTheUninstallerAreThoseOfTheProduct) {
  struct Case {
    const char* install_dir;
    const char* subdir;
    std::vector<const char*> created;
    std::vector<const char*> folders;
  } cases[] = {
      {"C:\\App", "Data\\Uninst", {}, {"C:\\App\\Data\\Uninst", "C:\\App\\Data", "C:\\App"}},
      {"C:\\App", "", {}, {"C:\\App"}},
      // A shell folder or a root given as the installation directory is never removed.
      {"C:\\Users\\u\\Desktop", "Uninst", {}, {"C:\\Users\\u\\Desktop\\Uninst"}},
      {"C:\\", "Uninst", {}, {"C:\\Uninst"}},
      {"", "Uninst", {}, {}},
      // The parents the installation made go after the directory, deepest first, each
      // once; a shell folder or a root among them stays.
      {"C:\\Program Files\\Vendor\\App",
       "",
       {"C:\\Program Files\\Vendor", "c:\\program files\\vendor\\app", "C:\\Program Files",
        "C:\\Program Files\\Vendor\\Tools\\Shared", "C:\\"},
       {"C:\\Program Files\\Vendor\\App", "C:\\Program Files\\Vendor\\Tools\\Shared",
        "C:\\Program Files\\Vendor"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.install_dir);
    Array<String> created;
    for (const char* folder : c.created) created.Add(folder);
    const Array<String> folders =
        FoldersAfterUninstaller(c.install_dir, c.subdir, created, kShellFolders);
    ASSERT_EQ(folders.size(), static_cast<int32_t>(c.folders.size()));
    for (int32_t i = 0; i < folders.size(); ++i) EXPECT_EQ(folders[i], c.folders[i]);
  }
}

TEST(SelfDeletion, TheBatchDeletesOnlyTheUninstallerEmptyFoldersAndItself) {
  const String batch = ComposeSelfDeletionBatch(
      "C:\\App\\Data\\un 100%.exe",
      FoldersAfterUninstaller("C:\\App", "Data\\Uninst", {}, kShellFolders), "T:\\Temp\\tess-ab");
  EXPECT_EQ(
      batch,
      "@echo off\r\nset tries=0\r\n:Repeat\r\n"
      "del /f \"C:\\App\\Data\\un 100%%.exe\" >nul 2>nul\r\n"
      "if not exist \"C:\\App\\Data\\un 100%%.exe\" goto Removed\r\n"
      "set /a tries+=1\r\nif %tries% geq 30 goto Removed\r\n"
      "ping -n 2 127.0.0.1 >nul\r\ngoto Repeat\r\n:Removed\r\n"
      "rd \"C:\\App\\Data\\Uninst\" >nul 2>nul\r\n"
      "rd \"C:\\App\\Data\" >nul 2>nul\r\n"
      "rd \"C:\\App\" >nul 2>nul\r\n"
      "move /y \"T:\\Temp\\tess-ab\\delunins.bat\" \"T:\\Temp\\tess-ab.bat\" >nul 2>nul & "
      "rd \"T:\\Temp\\tess-ab\" >nul 2>nul & del /f \"T:\\Temp\\tess-ab.bat\" >nul 2>nul\r\n");
}

TEST(SelfDeletion, OnlyTheRegisteredUninstallerDeletesItself) {
  EXPECT_TRUE(IsRegisteredUninstaller("C:\\App\\uninst.exe", "c:\\app\\UNINST.EXE"));
  EXPECT_FALSE(
      IsRegisteredUninstaller("C:\\Users\\u\\Downloads\\setup.exe", "C:\\App\\uninst.exe"));
  EXPECT_FALSE(IsRegisteredUninstaller("C:\\App\\uninst.exe", ""));
}

#if defined(TESS_HAVE_SCRATCH_DRIVE)
// Another copy of the engine ran the removal: the registered uninstaller goes at once
// with the folders it leaves empty; a folder that still holds a file stays.
TEST(SelfDeletion, TheRegisteredUninstallerThatIsNotRunningGoesAtOnce) {
  ScratchDrive drive;
  drive.Write("C:\\App\\Uninst\\uninst.exe", "engine");
  drive.Write("C:\\App\\user.txt", "mine");
  drive.fs().SetAttributes("C:\\App\\Uninst\\uninst.exe", kAttrReadOnly);
  EXPECT_TRUE(
      RemoveUninstallerNow(drive.fs(), "C:\\App\\Uninst\\uninst.exe",
                           FoldersAfterUninstaller("C:\\App", "Uninst", {}, kShellFolders)));
  EXPECT_FALSE(drive.Exists("C:\\App\\Uninst"));
  EXPECT_TRUE(drive.Exists("C:\\App\\user.txt"));
  // A missing uninstaller removes nothing and needs no batch.
  EXPECT_TRUE(RemoveUninstallerNow(drive.fs(), "C:\\App\\Uninst\\uninst.exe", {"C:\\App"}));
  EXPECT_TRUE(drive.Exists("C:\\App"));
}
#endif

}  // namespace
}  // namespace tess::testing
