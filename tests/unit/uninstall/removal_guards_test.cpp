/*
 * Checks the limits that keep a removal away from keys and folders shared with other programs. The
 * first tests ask the predicates directly with tables of paths. The rest run single removal steps
 * on a scratch drive and a registry in memory, with canary keys and files placed where a step that
 * went too far would delete them. Most of these steps get a Removal filled by hand; where a name
 * has to travel through the Uninstall key, the product is installed and loaded first.
 */
#include "uninstall/removal_guards.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "system/memory_registry.h"
#include "system/memory_system_facts.h"
#include "tests/unit/uninstall/removal_fixture.h"

namespace tess::testing {
namespace {

TEST(RemovalGuards, RegistryKeysARecordMayDelete) {
  struct Case {
    RegistryRoot root;
    const char* path;
    bool removable;
  };
  // A key may go only when it lies below the shared levels. "Software\\Vendor" is deep enough, but
  // Classes, CLSID and Microsoft are shared themselves and only entries further down are
  // removable. Case does not matter, and trailing backslashes add no level, so "Software" followed
  // by two of them is still "Software". Below the users root the first part names the user, and
  // the rest is judged as under the current user.
  const Case cases[] = {
      {RegistryRoot::kLocalMachine, "", false},
      {RegistryRoot::kLocalMachine, "Software", false},
      {RegistryRoot::kLocalMachine, "Software\\\\", false},
      {RegistryRoot::kLocalMachine, "Software\\Vendor", true},
      {RegistryRoot::kLocalMachine, "Software\\Vendor\\App", true},
      {RegistryRoot::kLocalMachine, "SOFTWARE\\Classes", false},
      {RegistryRoot::kLocalMachine, "Software\\Classes\\CLSID", false},
      {RegistryRoot::kLocalMachine, "Software\\Classes\\CLSID\\{0}", true},
      {RegistryRoot::kLocalMachine, "Software\\Microsoft", false},
      {RegistryRoot::kLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", false},
      {RegistryRoot::kLocalMachine,
       "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\app.exe", true},
      {RegistryRoot::kLocalMachine, "Software\\Wow6432Node\\Microsoft", false},
      {RegistryRoot::kLocalMachine, "Software\\Wow6432Node\\Vendor", true},
      {RegistryRoot::kLocalMachine, "SYSTEM", false},
      {RegistryRoot::kLocalMachine, "SYSTEM\\CurrentControlSet\\Services", false},
      {RegistryRoot::kLocalMachine, "SYSTEM\\CurrentControlSet\\Services\\AppDriver", true},
      {RegistryRoot::kCurrentUser, "Software\\Microsoft", false},
      {RegistryRoot::kCurrentUser, "Software\\Vendor", true},
      {RegistryRoot::kClassesRoot, "CLSID", false},
      {RegistryRoot::kClassesRoot, ".txt", false},
      {RegistryRoot::kClassesRoot, "CLSID\\{0}", true},
      {RegistryRoot::kUsers, "S-1-5-21", false},
      {RegistryRoot::kUsers, "S-1-5-21\\Software", false},
      {RegistryRoot::kUsers, "S-1-5-21\\Software\\Vendor", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsRemovableRegistryKey(c.root, c.path), c.removable);
  }
  // This predicate takes a path inside a profile, without a root or a user part in front.
  EXPECT_FALSE(IsRemovableProfileKey("Software"));
  EXPECT_TRUE(IsRemovableProfileKey("Software\\Vendor"));
}

TEST(RemovalGuards, FoldersNoWalkRemoves) {
  // One entry ends with a backslash while the matching case below does not, so the comparison must
  // ignore it.
  const Vector<String> shell = {"C:\\Users\\u\\Desktop", "C:\\Program Files\\",
                                "C:\\Windows\\system32"};
  struct Case {
    const char* folder;
    bool protected_folder;
  };
  // A folder is protected when it is a root, is not a full path, is a shell folder or contains
  // one. "C:\\Windows" is protected through its system32, whereas "C:\\Win" is only the beginning
  // of that text and not a parent folder. Folders inside a shell folder, such as one on the
  // desktop, may go.
  const Case cases[] = {
      {"C:\\", true},
      {"C:", true},
      {"", true},
      {"App", true},
      {"\\\\server\\share", true},
      {"\\\\server\\share\\App", false},
      {"C:\\Users", true},
      {"c:\\users\\U\\desktop\\", true},
      {"C:\\Users\\u\\Desktop\\App", false},
      {"C:\\Program Files", true},
      {"C:\\Program Files\\App", false},
      {"C:\\Windows", true},
      {"C:\\Win", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(IsProtectedFolder(c.folder, shell), c.protected_folder);
  }
}

#if defined(TESS_HAVE_SCRATCH_DRIVE)

using RemovalGuardTest = InstalledProduct;

// Bit 10 removes the installation directory with what is in it, but only where that is
// safe. The user's file, a link's target and the shell folders survive every case.
TEST_F(RemovalGuardTest, InstallDirTreeRemoval) {
  struct Case {
    const char* name;
    const char* install_dir;
    int32_t created;  // the record's value; -1 none
    bool earlier_failure;
    bool removed;
  };
  // Only an explicit 0 says that the folder was there before; a record without the value, -1, is
  // treated like 1. The last four rows are all marked as created, so the path alone has to stop
  // the removal.
  const Case cases[] = {
      {"created by the installation", "C:\\App", 1, false, true},
      {"an existing folder", "C:\\App", 0, false, false},
      {"a record without the value", "C:\\App", -1, false, true},
      {"after a failure", "C:\\App", 1, true, false},
      {"a drive root", "C:\\", 1, false, false},
      {"a shell folder", "C:\\Users\\u\\Desktop", 1, false, false},
      {"above a shell folder", "C:\\Users", 1, false, false},
      {"the programs folder", "C:\\Program Files", 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This file appears in no record, so only the removal of the whole tree can delete it, and its
    // absence shows that the tree went.
    drive.Write(String(c.install_dir) + "\\user.txt", "mine");
    drive.Write("C:\\Elsewhere\\keep.txt", "target");
    drive.MakeFolder(String(c.install_dir) + "\\sub");
    // The link leads out of the tree. A walk that followed it would delete keep.txt instead of
    // just the link.
    std::filesystem::create_symlink(drive.Native("C:\\Elsewhere"),
                                    drive.Native(String(c.install_dir) + "\\sub\\link"));
    Removal removal(drive.fs(), registry, facts, ui, system);
    removal.product_flags = uint64_t{1} << 10;
    removal.install_dir = c.install_dir;
    removal.install_dir_created = c.created;
    // A report that is not empty is how this step learns of an earlier failure, so any text will
    // do.
    if (c.earlier_failure) removal.report.Append("failed\r\n");
    RemoveInstallDirTree(removal);
    EXPECT_EQ(!drive.Exists(String(c.install_dir) + "\\user.txt"), c.removed);
    EXPECT_TRUE(drive.Exists("C:\\Elsewhere\\keep.txt"));
    EXPECT_TRUE(drive.Exists("C:\\"));
    // Clears what a refused case left behind; otherwise creating the link would throw when the
    // next case uses the same folder. Both calls accept a missing path, and remove_all deletes the
    // link without entering its target.
    std::filesystem::remove_all(drive.Native(String(c.install_dir) + "\\sub"));
    std::filesystem::remove(drive.Native(String(c.install_dir) + "\\user.txt"));
  }
}

TEST_F(RemovalGuardTest, RegistryItemsNamingSharedKeysRemoveNothing) {
  // The first three keys lie below the shared keys named in the items, so deleting one of those
  // with its subkeys would take its canary along.
  registry.SetString(RegistryRoot::kLocalMachine, "Software\\Canary", "v", "1");
  registry.SetString(RegistryRoot::kLocalMachine, "Software\\Microsoft\\Canary", "v", "1");
  registry.SetString(RegistryRoot::kClassesRoot, "CLSID\\{1}", "v", "1");
  registry.SetString(RegistryRoot::kLocalMachine, "Software\\Vendor\\App", "v", "1");
  Removal removal(drive.fs(), registry, facts, ui, system);
  // Each line names a whole key: a bare root, Software, Microsoft and CLSID must be passed over,
  // and the vendor's key after them must still be removed. A refused line therefore does not end
  // the run.
  removal.dat.registry_items =
      "\\HKLM\\\r\n\\HKLM\\Software\\\r\n\\HKLM\\Software\\Microsoft\r\n\\HKCR\\CLSID\\\r\n"
      "\\HKLM\\Software\\Vendor\\App\r\n";
  RemoveRegistryItems(removal);
  EXPECT_TRUE(registry.KeyExists(RegistryRoot::kLocalMachine, "Software\\Canary"));
  EXPECT_TRUE(registry.KeyExists(RegistryRoot::kLocalMachine, "Software\\Microsoft\\Canary"));
  EXPECT_TRUE(registry.KeyExists(RegistryRoot::kClassesRoot, "CLSID\\{1}"));
  EXPECT_FALSE(registry.KeyExists(RegistryRoot::kLocalMachine, "Software\\Vendor\\App"));
}

TEST_F(RemovalGuardTest, TheProductKeyNeverReachesSharedKeys) {
  registry.SetString(RegistryRoot::kLocalMachine, "Software\\Microsoft\\Canary", "v", "1");
  // Placed below Software, these names mean Software itself, once as an empty text and once as a
  // lone backslash, or one of its shared subkeys.
  for (const char* name : {"", "Microsoft", "\\", "Classes"}) {
    SCOPED_TRACE(name);
    // The name reaches the removal only through the Uninstall key, so each round installs and
    // loads again.
    key_facts.product_registry = name;
    Install({});
    Removal removal(drive.fs(), registry, facts, ui, system);
    ASSERT_TRUE(Load(removal).ok);
    RemoveProductKey(removal);
    EXPECT_TRUE(registry.KeyExists(RegistryRoot::kLocalMachine, "Software\\Microsoft\\Canary"));
  }
  registry.SetString(RegistryRoot::kLocalMachine, "Software\\Vendor\\App\\Sub", "v", "1");
  key_facts.product_registry = "Vendor\\App";
  Install({});
  Removal removal(drive.fs(), registry, facts, ui, system);
  ASSERT_TRUE(Load(removal).ok);
  RemoveProductKey(removal);
  // The product key goes with its subkey, then the vendor's key that this leaves empty, and the
  // climb ends below Software.
  EXPECT_FALSE(registry.KeyExists(RegistryRoot::kLocalMachine, "Software\\Vendor"));
  EXPECT_TRUE(registry.KeyExists(RegistryRoot::kLocalMachine, "Software"));
}

TEST_F(RemovalGuardTest, FolderWalksStopBelowTheShellFolders) {
  const String programs = "C:\\Users\\u\\Start Menu\\Programs";
  drive.MakeFolder(programs + "\\The App\\Tools");
  struct Case {
    const char* start_menu;
    bool product_folder_removed;
  };
  // An empty name would mean the Programs folder itself, so nothing may be removed. With "The
  // App\\Tools" the walk removes Tools, climbs to the empty "The App" and stops below Programs.
  // The empty name has to come first, because the second case uses up the folders.
  for (const Case& c : {Case{"", false}, Case{"The App\\Tools", true}}) {
    SCOPED_TRACE(c.start_menu);
    key_facts.product_start_menu = c.start_menu;
    Install({});
    Removal removal(drive.fs(), registry, facts, ui, system);
    ASSERT_TRUE(Load(removal).ok);
    RemoveStartMenuFolder(removal);
    EXPECT_EQ(!drive.Exists(programs + "\\The App"), c.product_folder_removed);
    EXPECT_TRUE(drive.Exists(programs));
  }
  // A shortcut folder listed in the record: it goes, the empty start menu stays.
  drive.MakeFolder(programs + "\\Other");
  Removal removal(drive.fs(), registry, facts, ui, system);
  removal.install_dir = "C:\\App";
  // The folder is entered by hand and nothing is loaded, so this run has just one folder to work
  // on.
  removal.folders.Add(programs + "\\Other");
  RemoveFolders(removal);
  EXPECT_FALSE(drive.Exists(programs + "\\Other"));
  EXPECT_TRUE(drive.Exists(programs));
}

#endif

}  // namespace
}  // namespace tess::testing
