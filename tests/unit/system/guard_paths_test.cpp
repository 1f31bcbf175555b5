#include "system/guard_paths.h"

#include <gtest/gtest.h>

#include "system/memory_registry.h"
#include "system/memory_system_facts.h"

namespace tess {
namespace {

TEST(GuardPaths, EverySpellingOfAPathHasOneComparableForm) {
  struct Case {
    const char* path;
    const char* comparable;
  };
  const Case cases[] = {
      {"C:\\Users\\root\\Favorites", "c:\\users\\root\\favorites"},
      {"\\\\?\\C:\\users\\root\\Favorites", "c:\\users\\root\\favorites"},
      {"\\??\\C:\\users\\root\\Favorites", "c:\\users\\root\\favorites"},
      {"\\\\.\\C:\\users\\root\\Favorites", "c:\\users\\root\\favorites"},
      {"C:\\users\\root\\.\\Temp", "c:\\users\\root\\temp"},
      {"C:\\users\\root\\x\\..\\Temp", "c:\\users\\root\\temp"},
      {"C:\\..\\..\\Windows", "c:\\windows"},
      {"C:/Windows/win.ini", "c:\\windows\\win.ini"},
      {"C:\\\\Windows\\\\\\system32\\\\", "c:\\windows\\system32"},
      {"  C:\\WINDOWS\\  ", "c:\\windows"},
      // Windows drops trailing dots and blanks of a name, and ":" starts a stream.
      {"C:\\Windows.\\win.ini", "c:\\windows\\win.ini"},
      {"C:\\Windows \\win.ini", "c:\\windows\\win.ini"},
      {"C:\\Windows::$INDEX_ALLOCATION\\win.ini", "c:\\windows\\win.ini"},
      {"C:\\...\\Windows", "c:\\windows"},
      {"|C:\\Users\\J\xc3\xb6rg", "c:\\users\\j\xc3\xb6rg"},
      {"C:", "c:"},
      {"C:\\", "c:"},
      {"\\\\server\\share\\App", "\\\\server\\share\\app"},
      {"\\\\?\\UNC\\server\\share\\App", "\\\\server\\share\\app"},
      {"\\\\server\\share\\..\\..\\x", "\\\\server\\share\\x"},
      // Nothing a guard could place: relative, drive-relative, rootless.
      {"", ""},
      {"App\\x", ""},
      {"C:App", ""},
      {"\\Windows", ""},
      {"\\\\server", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComparablePath(c.path).str(), c.comparable) << c.path;
  }
  EXPECT_TRUE(PathIsWithin("c:\\windows\\win.ini", "c:\\windows"));
  EXPECT_TRUE(PathIsWithin("c:\\windows", "c:\\windows"));
  EXPECT_TRUE(PathIsWithin("c:\\windows", "c:"));
  EXPECT_FALSE(PathIsWithin("c:\\windows2", "c:\\windows"));
  EXPECT_FALSE(PathIsWithin("", "c:\\windows"));
  EXPECT_TRUE(IsRootPath("c:"));
  EXPECT_TRUE(IsRootPath("\\\\server\\share"));
  EXPECT_FALSE(IsRootPath("\\\\server\\share\\x"));
}

TEST(GuardPaths, ShortNamesAndTheSystemFolderAliasAreResolvedThroughTheSystem) {
  MemoryRegistry registry;
  MemorySystemFacts facts(registry);
  facts.windows_directory = "C:\\Windows";
  facts.long_names["|C:\\PROGRA~1"] = "C:\\Program Files";
  facts.long_names["|C:\\Users\\ROOT~1\\FAVORI~1"] = "C:\\Users\\root.x\\Favorites";
  struct Case {
    const char* path;
    const char* comparable;
  };
  const Case cases[] = {
      {"C:\\PROGRA~1", "c:\\program files"},
      // The part that exists is expanded; what follows is kept.
      {"C:\\PROGRA~1\\Gone\\x.txt", "c:\\program files\\gone\\x.txt"},
      {"\\\\?\\C:\\Users\\ROOT~1\\FAVORI~1\\", "c:\\users\\root.x\\favorites"},
      // A name the system does not know stays as written.
      {"C:\\NOSUCH~1", "c:\\nosuch~1"},
      {"C:\\Windows\\Sysnative\\kernel32.dll", "c:\\windows\\system32\\kernel32.dll"},
      {"c:/windows/SYSNATIVE", "c:\\windows\\system32"},
      {"C:\\Other\\Sysnative", "c:\\other\\sysnative"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComparablePath(facts, c.path).str(), c.comparable) << c.path;
  }
}

TEST(GuardPaths, KeysOfEveryRootAndViewMeetInOneHive) {
  using Hive = ComparableKey::Hive;
  struct Case {
    RegistryRoot root;
    const char* path;
    Hive hive;
    const char* parts;  // joined with "\"
    bool suspicious;
  };
  const Case cases[] = {
      {RegistryRoot::kLocalMachine, "Software\\Policies", Hive::kMachine, "Software\\Policies",
       false},
      {RegistryRoot::kLocalMachine, "\\\\Software\\\\Wow6432Node\\Policies\\", Hive::kMachine,
       "Software\\Policies", false},
      {RegistryRoot::kClassesRoot, "txtfile\\shell", Hive::kClasses,
       "Software\\Classes\\txtfile\\shell", false},
      {RegistryRoot::kClassesRoot, "Wow6432Node\\CLSID\\{1}", Hive::kClasses,
       "Software\\Classes\\CLSID\\{1}", false},
      {RegistryRoot::kLocalMachine, "Software\\Classes\\Wow6432Node\\CLSID", Hive::kMachine,
       "Software\\Classes\\CLSID", false},
      {RegistryRoot::kUsers, "S-1-5-21-1\\Software\\Policies", Hive::kUser, "Software\\Policies",
       false},
      {RegistryRoot::kUsers, "S-1-5-21-1_Classes\\txtfile", Hive::kUser,
       "Software\\Classes\\txtfile", false},
      {RegistryRoot::kCurrentConfig, "Software", Hive::kMachine,
       "SYSTEM\\CurrentControlSet\\Software", false},
      {RegistryRoot::kCurrentUser, "Software\\Vendor\\..\\Policies", Hive::kUser,
       "Software\\Vendor\\..\\Policies", true},
      {RegistryRoot::kUsers, "", Hive::kUser, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const ComparableKey key = ComparableKeyOf(c.root, c.path);
    String joined;
    for (const String& part : key.parts) joined.Append(joined.empty() ? "" : "\\").Append(part);
    EXPECT_EQ(key.hive, c.hive);
    EXPECT_EQ(joined.str(), c.parts);
    EXPECT_EQ(key.suspicious, c.suspicious);
  }
}

}  // namespace
}  // namespace tess
