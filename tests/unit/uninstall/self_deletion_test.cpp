#include "uninstall/self_deletion.h"

#include <gtest/gtest.h>

#include "tests/unit/install/install_test_support.h"

namespace tess::testing {
namespace {

TEST(SelfDeletion, TheBatchDeletesOnlyTheUninstallerAndEmptyFolders) {
  const String batch = ComposeSelfDeletionBatch("C:\\App\\Data\\un 100%.exe", "C:\\App",
                                                "Data\\Uninst", "T:\\Temp\\tess-ab");
  EXPECT_EQ(batch,
            "@echo off\r\nset tries=0\r\n:Repeat\r\n"
            "del /f \"C:\\App\\Data\\un 100%%.exe\" >nul 2>nul\r\n"
            "if not exist \"C:\\App\\Data\\un 100%%.exe\" goto Removed\r\n"
            "set /a tries+=1\r\nif %tries% geq 30 goto Removed\r\n"
            "ping -n 2 127.0.0.1 >nul\r\ngoto Repeat\r\n:Removed\r\n"
            "rd \"C:\\App\\Data\\Uninst\" >nul 2>nul\r\n"
            "rd \"C:\\App\\Data\" >nul 2>nul\r\n"
            "rd \"C:\\App\" >nul 2>nul\r\n"
            "rd /s /q \"T:\\Temp\\tess-ab\" >nul 2>nul\r\n");
}

TEST(SelfDeletion, OnlyTheRegisteredUninstallerDeletesItself) {
  EXPECT_TRUE(IsRegisteredUninstaller("C:\\App\\uninst.exe", "c:\\app\\UNINST.EXE"));
  EXPECT_FALSE(
      IsRegisteredUninstaller("C:\\Users\\u\\Downloads\\setup.exe", "C:\\App\\uninst.exe"));
  EXPECT_FALSE(IsRegisteredUninstaller("C:\\App\\uninst.exe", ""));
}

}  // namespace
}  // namespace tess::testing
