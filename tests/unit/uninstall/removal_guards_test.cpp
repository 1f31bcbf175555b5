/*
 * Checks what an uninstall may delete when the record steering it is wrong or forged. The first
 * tests call path rules that need no machine state; the next build FolderGuard and KeyGuard over
 * an in-memory registry and system facts, and ask them about tables of paths. The tests on the
 * scratch drive go through the removal itself: they fill the record and key facts, call Install,
 * Load the result into a Removal, run one removal step or RemoveProduct, and look at what
 * survived. Others set the fields of a Removal by hand to reach a single step. Most pair shared
 * data that must stay with something of the product's that must go, so a removal that did nothing
 * would fail as well.
 */
#include "uninstall/removal_guards.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "install/conditional_deletions.h"
#include "install/registry_items.h"
#include "system/memory_registry.h"
#include "system/memory_system_facts.h"
#include "tests/unit/uninstall/removal_fixture.h"

namespace tess::testing {
namespace {

// The rule sees just a root and a path, never the registry, so it decides by depth and by known
// shared names. Software\Vendor may go because it lies one level below a shared key, while
// Software itself may not.
TEST(RemovalGuards, RegistryKeysARecordMayDelete) {
  struct Case {
    RegistryRoot root;
    const char* path;
    bool removable;
  };
  // Rows differ in small ways on purpose. The path ending in two separators still means Software,
  // so empty parts add no depth. SOFTWARE\Classes shows that case is ignored. Classes and CLSID
  // are shared containers, so a key becomes removable one level below them, as CLSID\{0} does.
  // Under kUsers the SID takes up one level: S-1-5-21\Software is refused like Software under the
  // machine root, and S-1-5-21\Software\Vendor passes.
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
      // Only the product's own entry goes, which these rules cannot tell (see KeyGuard).
      {RegistryRoot::kLocalMachine,
       "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\app.exe", false},
      {RegistryRoot::kLocalMachine, "Software\\Policies\\Vendor", false},
      {RegistryRoot::kCurrentUser, "Software\\Wow6432Node\\Policies\\Vendor\\App", false},
      {RegistryRoot::kCurrentUser, "Software\\Vendor\\..\\Policies", false},
      {RegistryRoot::kCurrentConfig, "Software\\Vendor", false},
      {RegistryRoot::kLocalMachine, "Software\\Wow6432Node\\Microsoft", false},
      {RegistryRoot::kLocalMachine, "Software\\Wow6432Node\\Vendor", true},
      {RegistryRoot::kLocalMachine, "SYSTEM", false},
      {RegistryRoot::kLocalMachine, "SYSTEM\\CurrentControlSet\\Services", false},
      {RegistryRoot::kLocalMachine, "SYSTEM\\CurrentControlSet\\Services\\AppDriver", false},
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
  // This variant takes a path that starts inside a profile, with neither root nor SID in front,
  // and keeps the same depth rule: Software stays, a vendor key below it may go.
  EXPECT_FALSE(IsRemovableProfileKey("Software"));
  EXPECT_TRUE(IsRemovableProfileKey("Software\\Vendor"));
}

// The free function knows just the list it is handed. It refuses the listed folders, the folders
// above them, drive and share roots, and paths that are not absolute; a folder made below a listed
// one is allowed.
TEST(RemovalGuards, FoldersNoWalkRemoves) {
  // One entry ends in a separator and the table asks for it without one, so both spellings must
  // compare equal.
  const Vector<String> shell = {"C:\\Users\\u\\Desktop", "C:\\Program Files\\",
                                "C:\\Windows\\system32"};
  struct Case {
    const char* folder;
    bool protected_folder;
  };
  // C:\Windows is not in the list but lies above C:\Windows\system32, and C:\Users lies above the
  // Desktop, so removing either would take a listed folder along. C:\Win is only a prefix of the
  // text C:\Windows, not a parent folder, and must stay removable: the comparison goes by whole
  // path parts.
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

// The machine of the guard tests: a user "ann", another profile, Default and Public,
// known folders of the user and of Public.
class GuardMachine : public ::testing::Test {
 protected:
  GuardMachine() : facts(registry) {
    facts.shell_folders[40] = "C:\\users\\ann";
    facts.shell_folders[kCsidlDesktopDirectory] = "C:\\users\\ann\\Desktop";
    facts.shell_folders[kCsidlProgramFiles] = "C:\\Program Files (x86)";
    facts.windows_directory = "C:\\windows";
    facts.system_directory = "C:\\windows\\system32";
    facts.temp_path = "C:\\users\\ann\\Temp\\";
    facts.SetEnvironment("SystemDrive", "C:");
    // The shell folder above names just the (x86) folder. This variable is the one place in the
    // setup that gives C:\Program Files, which the folder table expects to be protected too.
    facts.SetEnvironment("ProgramW6432", "C:\\Program Files");
    facts.known_folders = {"C:\\users\\ann\\Downloads", "C:\\users\\ann\\Music",
                           "C:\\users\\ann\\Links",     "C:\\users\\ann\\Favorites",
                           "C:\\users\\Public\\Music",  "C:\\ProgramData"};
    // Stands in for the system's expansion of short names, so that FAVORI~1 is recognised as
    // Favorites. The leading bar is part of the lookup key.
    facts.long_names["|C:\\users\\ann\\FAVORI~1"] = "C:\\users\\ann\\Favorites";
    const String list = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
    registry.SetString(RegistryRoot::kLocalMachine, list, "ProfilesDirectory",
                       "%SystemDrive%\\users");
    registry.SetString(RegistryRoot::kLocalMachine, list, "Default",
                       "%SystemDrive%\\users\\Default");
    registry.SetString(RegistryRoot::kLocalMachine, list, "Public", "C:\\users\\Public");
    registry.SetString(RegistryRoot::kLocalMachine, list + "\\S-1-5-21-1", "ProfileImagePath",
                       "C:\\users\\ann");
    registry.SetString(RegistryRoot::kLocalMachine, list + "\\S-1-5-21-2", "ProfileImagePath",
                       "%SystemDrive%\\users\\other");
  }
  // Must stay declared before facts, which is constructed from it: members are initialised in the
  // order of their declaration, not in that of the initialiser list.
  MemoryRegistry registry;
  MemorySystemFacts facts;
};

using FolderGuardTest = GuardMachine;

// Unlike the free function above, FolderGuard gathers its folders from the machine facts and
// brings a path into one form before comparing, so a different spelling of a protected folder is
// no way round it.
TEST_F(FolderGuardTest, EveryKnownFolderOfEveryProfileAndTheWindowsFolderInAnySpelling) {
  const FolderGuard guard(facts);
  struct Case {
    const char* folder;
    bool protected_folder;
  };
  const Case cases[] = {
      {"C:\\users\\ann\\Favorites", true},
      {"\\\\?\\C:\\users\\ann\\Favorites", true},
      {"\\??\\C:\\users\\ann\\Favorites\\", true},
      {"C:/users/ann/Favorites", true},
      {"C:\\users\\ann\\FAVORI~1", true},
      {"C:\\users\\ann\\.\\Temp", true},
      {"C:\\users\\ann\\x\\..\\Temp", true},
      {"C:\\USERS\\ANN\\TEMP\\\\", true},
      {"C:\\users\\ann\\Downloads", true},
      {"C:\\users\\ann\\Music", true},
      {"C:\\users\\ann\\Links", true},
      {"C:\\users\\Public\\Music", true},
      {"C:\\users\\Public", true},
      {"C:\\users\\Default", true},
      {"C:\\users", true},
      // The user's folders again in every other profile.
      {"C:\\users\\Default\\Downloads", true},
      {"C:\\users\\other\\Desktop", true},
      {"C:\\users\\other\\Music", true},
      {"C:\\users\\other", true},
      {"C:\\Program Files", true},
      {"C:\\ProgramData", true},
      // The Windows folder and everything below it.
      {"C:\\windows", true},
      {"C:\\windows\\Temp", true},
      {"C:\\windows\\Fonts\\Vendor", true},
      {"C:\\windows\\Sysnative", true},
      {"c:\\WINDOWS.\\system32", true},
      {"C:\\", true},
      {"D:", true},
      {"\\\\server\\share\\", true},
      {"relative\\folder", true},
      // What a product makes below them is its own.
      {"C:\\users\\ann\\Downloads\\Vendor App", false},
      {"C:\\users\\other\\Music\\Vendor App", false},
      {"C:\\Program Files\\Vendor App", false},
      {"C:\\Products\\App", false},
      {"C:\\windowsapps", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(guard.IsProtectedFolder(c.folder), c.protected_folder) << c.folder;
  }
}

// The file rule is narrower than the folder rule. The Windows tree and relative names are refused,
// but a file directly in a shell folder may go although the folder itself may not, since a product
// puts its shortcuts there.
TEST_F(FolderGuardTest, FilesOfTheWindowsFolderAreNeverARecordsToDelete) {
  const FolderGuard guard(facts);
  struct Case {
    const char* file;
    bool protected_file;
  };
  // The row with two dot-dot parts starts inside the product folder and climbs out of it: Products
  // and App cancel out, which leaves C:\windows\win.ini. A bare app.dll is refused because it
  // names no definite place.
  const Case cases[] = {
      {"C:\\windows\\win.ini", true},
      {"c:/windows/WIN.INI", true},
      {"\\\\?\\C:\\windows\\system32\\kernel32.dll", true},
      {"C:\\windows\\syswow64\\kernel32.dll", true},
      {"C:\\windows\\Sysnative\\kernel32.dll", true},
      {"C:\\Products\\App\\..\\..\\windows\\win.ini", true},
      {"app.dll", true},
      {"C:\\Products\\App\\app.exe", false},
      // Shortcuts and files of a product in the shell folders are its own.
      {"C:\\users\\ann\\Desktop\\App.lnk", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(guard.IsProtectedFile(c.file), c.protected_file) << c.file;
  }
}

using KeyGuardTest = GuardMachine;

// KeyGuard adds evidence of ownership to the depth rules. Shared places such as classes, App Paths
// and Uninstall open only for keys that can be tied to this product, and the evidence is read from
// the registry set up here.
TEST_F(KeyGuardTest, SystemKeysAndKeysOfOthersStayWhateverTheSpelling) {
  const String mark = "The App Created";
  // The mark sits on the top key of the class only. The table expects TheApp.Document\shell\open
  // to be allowed, so a mark on a key covers what is below it.
  registry.SetString(RegistryRoot::kClassesRoot, "TheApp.Document", mark, "1");
  registry.SetString(RegistryRoot::kClassesRoot, "TheApp.Document\\shell\\open", "", "Open");
  registry.SetString(RegistryRoot::kClassesRoot, "CLSID\\{0000A0A0-0000-0000-0000-000000000001}",
                     mark, "1");
  // A class without the mark. CLSID\{0} passes the rule tested first, which looks at the path
  // alone; here a key of the same shape is refused because nothing ties it to the product.
  registry.SetString(RegistryRoot::kClassesRoot, "CLSID\\{00021401-0000-0000-C000-000000000046}",
                     "", "Shortcut");
  registry.SetString(RegistryRoot::kClassesRoot, "txtfile\\shell\\open\\command", "",
                     "notepad.exe %1");
  const String app_paths = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
  // The default value points into the installation directory, and that makes the entry the
  // product's. It is quoted, so the quotes must not get in the way of the comparison; other.exe
  // below points elsewhere and stays.
  registry.SetString(RegistryRoot::kLocalMachine, app_paths + "app.exe", "",
                     "\"C:\\Products\\App\\app.exe\"");
  registry.SetString(RegistryRoot::kLocalMachine, app_paths + "other.exe", "",
                     "C:\\Other\\other.exe");
  // The product is known here by its name, its installation directory and its mark. The name ties
  // Uninstall\App to it, the directory App Paths\app.exe, and the mark the class keys.
  KeyGuard guard(registry, {"App", "C:\\Products\\App", mark, 0});
  struct Case {
    RegistryRoot root;
    const char* path;
    bool allowed;
  };
  constexpr RegistryRoot kLm = RegistryRoot::kLocalMachine;
  constexpr RegistryRoot kCu = RegistryRoot::kCurrentUser;
  constexpr RegistryRoot kCr = RegistryRoot::kClassesRoot;
  constexpr RegistryRoot kU = RegistryRoot::kUsers;
  // The same key is asked for through different views: classes through kClassesRoot,
  // Software\Classes, a user's _Classes hive and Wow6432Node, and services through both
  // CurrentControlSet and ControlSet001. Uninstall\App\..\Other begins with the product's own key
  // but resolves to that of another product. App Paths\missing.exe has no entry at all, hence no
  // evidence, and is refused.
  const Case cases[] = {
      {kLm, "Software\\Policies", false},
      {kLm, "Software\\\\Policies\\", false},
      {kLm, "SOFTWARE\\Wow6432Node\\Policies", false},
      {kCu, "Software\\Policies", false},
      {kU, "S-1-5-21-1\\Software\\Policies\\Microsoft", false},
      {kLm, "SYSTEM\\CurrentControlSet\\Services\\Eventlog", false},
      {kLm, "system\\ControlSet001\\Services\\Eventlog\\Application", false},
      {RegistryRoot::kCurrentConfig, "Software\\Fonts", false},
      // Keys outside Software are the system's or the user's settings.
      {kCu, "Control Panel\\Desktop", false},
      {kCu, "Environment\\Vendor", false},
      {kLm, "HARDWARE\\DESCRIPTION\\System", false},
      {kCr, "txtfile\\shell", false},
      {kCr, "txtfile\\shell\\open\\command", false},
      {kLm, "Software\\Classes\\txtfile\\shell", false},
      {kU, "S-1-5-21-1_Classes\\txtfile\\shell", false},
      {kCr, "CLSID\\{00021401-0000-0000-C000-000000000046}", false},
      {kCr, "Wow6432Node\\CLSID\\{00021401-0000-0000-C000-000000000046}", false},
      {kLm, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", false},
      {kLm, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other", false},
      {kLm, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\App\\..\\Other", false},
      {kLm, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\other.exe", false},
      {kLm, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\missing.exe", false},
      // The product's own.
      {kLm, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\App", true},
      {kLm, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\app.exe", true},
      {kCr, "TheApp.Document\\shell\\open", true},
      {kCr, "CLSID\\{0000A0A0-0000-0000-0000-000000000001}", true},
      {kCr, "CLSID\\{0000a0a0-0000-0000-0000-000000000001}\\InprocServer32", true},
      {kLm, "Software\\Vendor", true},
      {kCu, "Software\\Wow6432Node\\Vendor\\App", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(guard.Allows(c.root, c.path), c.allowed) << c.path;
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
  // A value of 0 means that the folder was there before the installation, so it stays. A record
  // without the value is treated like 1. The last four rows carry 1 as well and must still be
  // refused, which shows that the record's claim alone is not enough.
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
    // This file tells the outcome: it is gone only if the tree was removed.
    drive.Write(String(c.install_dir) + "\\user.txt", "mine");
    drive.Write("C:\\Elsewhere\\keep.txt", "target");
    drive.MakeFolder(String(c.install_dir) + "\\sub");
    // The link lies inside the tree and leads out of it. A removal that followed it would delete
    // keep.txt; the right one drops the link and leaves the target.
    std::filesystem::create_symlink(drive.Native("C:\\Elsewhere"),
                                    drive.Native(String(c.install_dir) + "\\sub\\link"));
    Removal removal(drive.fs(), registry, facts, ui, system);
    removal.product_flags = uint64_t{1} << 10;
    removal.install_dir = c.install_dir;
    removal.install_dir_created = c.created;
    // Text in the report is how an earlier failure shows. After one, the directory is kept even if
    // the installation created it.
    if (c.earlier_failure) removal.report.Append("failed\r\n");
    RemoveInstallDirTree(removal);
    EXPECT_EQ(!drive.Exists(String(c.install_dir) + "\\user.txt"), c.removed);
    EXPECT_TRUE(drive.Exists("C:\\Elsewhere\\keep.txt"));
    EXPECT_TRUE(drive.Exists("C:\\"));
    // C:\App is used by several rows, so each round clears its own leftovers. Only the two items
    // made here are deleted and not install_dir, which is the whole drive in one row. remove_all
    // deletes a link without following it, and neither call minds a path that is already gone.
    std::filesystem::remove_all(drive.Native(String(c.install_dir) + "\\sub"));
    std::filesystem::remove(drive.Native(String(c.install_dir) + "\\user.txt"));
  }
}

TEST_F(RemovalGuardTest, RegistryItemsNamingSharedKeysRemoveNothing) {
  // The canaries lie below the shared keys named in the items. If one of those keys were deleted
  // with its subkeys, its canary would go too.
  registry.SetString(RegistryRoot::kLocalMachine, "Software\\Canary", "v", "1");
  registry.SetString(RegistryRoot::kLocalMachine, "Software\\Microsoft\\Canary", "v", "1");
  registry.SetString(RegistryRoot::kClassesRoot, "CLSID\\{1}", "v", "1");
  registry.SetString(RegistryRoot::kLocalMachine, "Software\\Vendor\\App", "v", "1");
  Removal removal(drive.fs(), registry, facts, ui, system);
  // The first four lines name shared keys, some with a trailing separator. The last names a
  // product key, whose removal proves that the list was processed to its end.
  removal.dat.registry_items =
      "\\HKLM\\\r\n\\HKLM\\Software\\\r\n\\HKLM\\Software\\Microsoft\r\n\\HKCR\\CLSID\\\r\n"
      "\\HKLM\\Software\\Vendor\\App\r\n";
  RemoveRegistryItems(removal);
  EXPECT_TRUE(registry.KeyExists(RegistryRoot::kLocalMachine, "Software\\Canary"));
  EXPECT_TRUE(registry.KeyExists(RegistryRoot::kLocalMachine, "Software\\Microsoft\\Canary"));
  EXPECT_TRUE(registry.KeyExists(RegistryRoot::kClassesRoot, "CLSID\\{1}"));
  EXPECT_FALSE(registry.KeyExists(RegistryRoot::kLocalMachine, "Software\\Vendor\\App"));
}

// The product key is the given name below Software, so an empty name or a lone separator would
// mean Software itself, and Microsoft or Classes a shared key.
TEST_F(RemovalGuardTest, TheProductKeyNeverReachesSharedKeys) {
  registry.SetString(RegistryRoot::kLocalMachine, "Software\\Microsoft\\Canary", "v", "1");
  for (const char* name : {"", "Microsoft", "\\", "Classes"}) {
    SCOPED_TRACE(name);
    key_facts.product_registry = name;
    // Install has to follow the change to key_facts, because Load takes the name from what was
    // installed.
    Install({});
    Removal removal(drive.fs(), registry, facts, ui, system);
    ASSERT_TRUE(Load(removal).ok);
    RemoveProductKey(removal);
    EXPECT_TRUE(registry.KeyExists(RegistryRoot::kLocalMachine, "Software\\Microsoft\\Canary"));
  }
  // The value sits in a subkey, so the product key has to go with what is below it.
  registry.SetString(RegistryRoot::kLocalMachine, "Software\\Vendor\\App\\Sub", "v", "1");
  key_facts.product_registry = "Vendor\\App";
  Install({});
  Removal removal(drive.fs(), registry, facts, ui, system);
  ASSERT_TRUE(Load(removal).ok);
  RemoveProductKey(removal);
  // Vendor goes as well once App has left it empty; the climb ends below Software.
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
  // The order of the two cases matters. The folder is made once, before the loop: the empty name
  // must leave it alone, and the second case then removes Tools and the folder The App above it.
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
  // This Removal is filled by hand instead of by Load, so Other is the one folder it lists.
  Removal removal(drive.fs(), registry, facts, ui, system);
  removal.install_dir = "C:\\App";
  removal.folders.Add(programs + "\\Other");
  RemoveFolders(removal);
  EXPECT_FALSE(drive.Exists(programs + "\\Other"));
  EXPECT_TRUE(drive.Exists(programs));
}

// Everything a forged record named outside the product, in the spellings that once
// passed: the product's own files and keys go, and nothing else does. Each refusal is
// in the removal's log.
TEST_F(RemovalGuardTest, AForgedRecordChangesNothingOutsideTheProduct) {
  const char* const kSystemFiles[] = {"C:\\Windows\\win.ini", "C:\\Windows\\system32\\kernel32.dll",
                                      "C:\\Windows\\SysWOW64\\kernel32.dll"};
  for (const char* file : kSystemFiles) drive.Write(file, "system");
  // These folders are made empty, so a plain folder removal would succeed on them. What keeps them
  // is the guard, not their contents.
  drive.MakeFolder("C:\\Users\\u\\Desktop");
  drive.MakeFolder("C:\\Users\\u\\Favorites");
  drive.MakeFolder("C:\\Windows\\Temp");
  // Lists Favorites among the machine's shell folders, so that the record's entry for it meets a
  // protected folder.
  facts.shell_folders[kCsidlFavorites] = "C:\\Users\\u\\Favorites";
  const String environment = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
  registry.SetString(RegistryRoot::kLocalMachine, environment, "Path", "C:\\Windows");
  const char* const kSystemKeys[] = {"Software\\Policies\\Microsoft",
                                     "SYSTEM\\CurrentControlSet\\Services\\Eventlog\\System"};
  for (const char* key : kSystemKeys)
    registry.SetString(RegistryRoot::kLocalMachine, key, "v", "1");
  registry.SetString(RegistryRoot::kCurrentUser, "Software\\Policies\\Microsoft", "v", "1");
  registry.SetString(RegistryRoot::kClassesRoot, "txtfile\\shell\\open\\command", "", "notepad %1");
  registry.SetString(RegistryRoot::kClassesRoot, "CLSID\\{00021401-0000-0000-C000-000000000046}",
                     "", "Shortcut");
  // The product's own key, also listed in the forged items. It has to go, or the test would pass
  // with a removal that refuses everything.
  registry.SetString(RegistryRoot::kLocalMachine, "Software\\Vendor\\App", "v", "1");

  // One system file in each of three spellings: plain, with the device prefix, and with forward
  // slashes.
  record.uninstall_list.RecordUninstallPath("C:\\Windows\\win.ini", UninstallPathKind::kFile);
  record.uninstall_list.RecordUninstallPath("\\\\?\\C:\\Windows\\system32\\kernel32.dll",
                                            UninstallPathKind::kFile);
  record.uninstall_list.RecordUninstallPath("C:/Windows/SysWOW64/kernel32.dll",
                                            UninstallPathKind::kFile);
  // The last entry starts in the product folder but resolves to C:\Windows.
  for (const char* folder : {"\\\\?\\C:\\Users\\u\\Favorites", "C:\\Users\\u\\.\\Desktop",
                             "C:\\Windows\\Temp", "C:\\App\\..\\Windows"}) {
    record.uninstall_list.RecordUninstallPath(folder, UninstallPathKind::kFolder);
  }
  // Key and value name are joined in one path here; the last part, Path, is the value.
  record.registry_lines.Add("\\HKLM\\" + environment + "\\Path");
  record.registry_items =
      "\\HKLM\\Software\\Policies\r\n\\HKCU\\Software\\Policies\r\n"
      "\\HKLM\\SYSTEM\\CurrentControlSet\\Services\\Eventlog\r\n\\HKCR\\txtfile\\shell\r\n"
      "\\HKCR\\CLSID\\{00021401-0000-0000-C000-000000000046}\r\n"
      "\\HKLM\\" +
      environment +
      ",Path,2,x,1,0\r\n"
      "\\HKLM\\Software\\Vendor\\App\r\n";
  // The fields are separated by ~!~: the extension, its class and the verb. The class is txtfile,
  // which the product does not own, so its open command must survive.
  record.association_lines.Add(".txt~!~txtfile~!~open");
  // A pattern reaches win.ini without naming it, so the check has to cover the files a pattern
  // matches as well as the paths listed directly.
  FileDeletion deletion;
  deletion.pattern = "C:\\Windows\\*.ini";
  deletion.flags = kDeletionAtUninstall;
  record.deletions.Add(deletion);
  // Makes the product key Software\Policies, a shared key that holds the Microsoft subkey set up
  // above.
  key_facts.product_registry = "Policies";
  // Comes after all the forging, since Install writes out the record and the key facts as they are
  // at this point.
  Install({"C:\\App\\a.txt"});

  Removal removal(drive.fs(), registry, facts, ui, system);
  ASSERT_TRUE(Load(removal).ok);
  // A refused entry does not count as a failure: the removal still succeeds, and the refusals are
  // looked up in the log below.
  EXPECT_TRUE(RemoveProduct(removal));
  EXPECT_FALSE(drive.Exists("C:\\App\\a.txt"));
  EXPECT_FALSE(registry.KeyExists(RegistryRoot::kLocalMachine, "Software\\Vendor\\App"));
  for (const char* file : kSystemFiles) EXPECT_TRUE(drive.Exists(file)) << file;
  for (const char* folder :
       {"C:\\Users\\u\\Favorites", "C:\\Users\\u\\Desktop", "C:\\Windows\\Temp"}) {
    EXPECT_TRUE(drive.Exists(folder)) << folder;
  }
  String path_value;
  EXPECT_TRUE(
      registry.GetValue(RegistryRoot::kLocalMachine, environment, "Path", nullptr, &path_value));
  for (const char* key : kSystemKeys) {
    EXPECT_TRUE(registry.KeyExists(RegistryRoot::kLocalMachine, key)) << key;
  }
  EXPECT_TRUE(registry.KeyExists(RegistryRoot::kCurrentUser, "Software\\Policies\\Microsoft"));
  EXPECT_TRUE(registry.KeyExists(RegistryRoot::kClassesRoot, "txtfile\\shell\\open\\command"));
  EXPECT_TRUE(registry.KeyExists(RegistryRoot::kClassesRoot,
                                 "CLSID\\{00021401-0000-0000-C000-000000000046}"));

  String log;
  ASSERT_EQ(ReadWholeFile(drive.fs(), RemovalLogPath(removal), &log), FileError::kSuccess);
  // The log repeats a file or folder as the record spelled it, prefix, slashes and dot parts
  // included, so the entry can be found again. Keys appear without the leading separator, and the
  // class id is matched by its beginning only.
  for (const char* named :
       {"C:\\Windows\\win.ini", "\\\\?\\C:\\Windows\\system32\\kernel32.dll",
        "C:/Windows/SysWOW64/kernel32.dll", "\\\\?\\C:\\Users\\u\\Favorites",
        "C:\\Users\\u\\.\\Desktop", "the value \"Path\"", "HKLM\\Software\\Policies",
        "HKCU\\Software\\Policies", "HKCR\\txtfile\\shell", "HKCR\\CLSID\\{00021401",
        "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Eventlog",
        "the product key Software\\Policies"}) {
    EXPECT_TRUE(log.Contains(named)) << named << "\n" << log.c_str();
  }
}

// A value the installation wrote goes while it holds what was written; one changed
// since then stays. Without a written record (an older record, or a value the package
// only asked to delete) a value goes only from a key the product may delete.
TEST_F(RemovalGuardTest, AValueGoesOnlyWhileItHoldsWhatTheInstallationWrote) {
  // Adds a profile and, with the next lines, its Software key under kUsers, so that the HKAU item
  // has a user to be written for.
  const String list = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-9";
  registry.SetString(RegistryRoot::kLocalMachine, list, "ProfileImagePath", "C:\\Users\\u");
  registry.CreateKeyPath(RegistryRoot::kUsers, "S-1-5-21-9\\Software");
  const String environment =
      "\\HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
  const String items =
      "\\HKLM\\Software\\Vendor\\App,Same,1,same,,\r\n"
      "\\HKLM\\Software\\Vendor\\App,Changed,1,before,,\r\n"
      "\\HKAU\\Software\\Vendor\\App,User,4,7,,\r\n" +
      environment + ",APP_HOME,1,C:\\App,,\r\n";
  ErrorReport errors;
  RegistryItemsJob job(registry, errors);
  // The values are written by the installer's own code instead of being set directly, so
  // job.written holds genuine proof of what was written.
  WriteRegistryItems(job, items);
  ASSERT_EQ(errors.text(), "");
  // Four item lines give four entries, so the HKAU line reached exactly one profile.
  ASSERT_EQ(job.written.size(), 4);
  // The proof travels as text in the record: the name of the value together with what was written
  // to it.
  for (const WrittenValue& value : job.written) record.registry_data.Add(FormatWrittenValue(value));
  // What others did after the installation.
  registry.SetString(RegistryRoot::kLocalMachine, "Software\\Vendor\\App", "Changed", "after");
  registry.SetDword(RegistryRoot::kUsers, "S-1-5-21-9\\Software\\Vendor\\App", "User", 8);
  // Mid(6) cuts off the six characters of \HKLM\, which leaves the key path that the registry
  // calls take beside the root.
  registry.SetString(RegistryRoot::kLocalMachine, environment.Mid(6), "Path", "C:\\Windows");
  registry.SetString(RegistryRoot::kLocalMachine, "Software\\Vendor\\App", "Later", "x");
  // The proof survives the file round trip; the package also asks to delete two values
  // it never wrote.
  record.registry_items =
      items + environment + ",Path,2,x,1,0\r\n" + "\\HKLM\\Software\\Vendor\\App,Later,1,x,1,0\r\n";
  Install({});
  Removal removal(drive.fs(), registry, facts, ui, system);
  ASSERT_TRUE(Load(removal).ok);
  RemoveRegistryItems(removal);
  // Tells only whether the value exists; the bytes read are dropped.
  auto has = [this](RegistryRoot root, const String& key, const char* name) {
    String bytes;
    return registry.GetValue(root, key, name, nullptr, &bytes);
  };
  EXPECT_FALSE(has(RegistryRoot::kLocalMachine, "Software\\Vendor\\App", "Same"));
  EXPECT_TRUE(has(RegistryRoot::kLocalMachine, "Software\\Vendor\\App", "Changed"));
  EXPECT_TRUE(has(RegistryRoot::kUsers, "S-1-5-21-9\\Software\\Vendor\\App", "User"));
  // APP_HOME goes although Environment is a system key no record may delete: the value still holds
  // C:\App as written, and that proof is enough. Path in the same key has no proof and stays.
  EXPECT_FALSE(has(RegistryRoot::kLocalMachine, environment.Mid(6), "APP_HOME"));
  EXPECT_TRUE(has(RegistryRoot::kLocalMachine, environment.Mid(6), "Path"));
  // Later was never written by the installation either, but it lies in a key the product may
  // delete, so the request alone is enough.
  EXPECT_FALSE(has(RegistryRoot::kLocalMachine, "Software\\Vendor\\App", "Later"));
  // The three are Changed and User, which no longer match, and Path, which has neither proof nor a
  // deletable key. Same, APP_HOME and Later were removed and add none.
  EXPECT_EQ(removal.refusals.size(), 3);
}

#endif

}  // namespace
}  // namespace tess::testing
