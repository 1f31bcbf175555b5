/*
 * Checks how an earlier installation is found and what its version leads to. The first test covers
 * the decisions, which depend on version texts alone: uninstall first, which question to ask,
 * whether to warn. The others read from a registry in memory, either through a path text that
 * starts with a root name or from the product's Uninstall key. The last one adds a scratch drive,
 * since an installation counts as existing only if its folder does.
 */
#include "install/previous_installation.h"

#include <gtest/gtest.h>

#include "install/product_registration.h"
#include "system/memory_registry.h"
#include "tests/unit/install/install_test_support.h"

namespace tess::testing {
namespace {

const String kKey = String(kUninstallKeyPath) + "\\Acme";

TEST(PreviousInstallation, DecisionsFollowTheVersions) {
  // Must-uninstall: only versions below the minimum; an empty minimum takes every one.
  struct MustCase {
    const char* installed;
    const char* minimum;
    bool must;
  } must_cases[] = {
      {"1.9", "2.0", true}, {"2.0", "2.0", false}, {"2.1", "2.0", false},
      {"", "2.0", true},    {"5.0", "", true},     {"1.10", "1.9", false},
  };
  for (const MustCase& c : must_cases) {
    EXPECT_EQ(MustUninstallFirst(c.installed, c.minimum), c.must)
        << c.installed << " " << c.minimum;
  }

  using R = VersionRelation;
  struct QuestionCase {
    bool compare;
    const char* installed;
    const char* package;
    int message;
    VersionRelation relation;
  } question_cases[] = {
      {false, "1.0", "2.0", 3, R::kUndetermined}, {true, "2.0", "2.0", 4, R::kSame},
      {true, "1.0", "2.0", 5, R::kUpgrade},       {true, "3.0", "2.0", 6, R::kDowngrade},
      {true, " ", "2.0", 3, R::kUndetermined},    {true, "1.0", "", 3, R::kUndetermined},
      {true, "2.0b", "2.0a", 6, R::kDowngrade},
  };
  for (const QuestionCase& c : question_cases) {
    const OverInstallQuestion q = QuestionForInstalledVersion(c.compare, c.installed, c.package);
    EXPECT_EQ(q.message, c.message) << c.installed << " " << c.package;
    EXPECT_EQ(q.relation, c.relation) << c.installed << " " << c.package;
  }

  struct WarnCase {
    const char* installed;
    const char* warn_below;
    bool warn;
  } warn_cases[] = {
      {"1.0", "2.0", true},
      {"2.0", "2.0", false},
      {"1.0", "", true},
      {"", "2.0", false},
  };
  for (const WarnCase& c : warn_cases) {
    EXPECT_EQ(InstalledVersionTooOld(c.installed, c.warn_below), c.warn) << c.installed;
  }

  // The root name must open the text and be in capitals; anything else is taken for an ordinary
  // directory.
  EXPECT_TRUE(NamesRegistryDirectory("HKLM\\Software\\Acme\\Dir"));
  EXPECT_TRUE(NamesRegistryDirectory("HKCU\\Software\\Acme\\Dir"));
  EXPECT_FALSE(NamesRegistryDirectory("hklm\\Software\\Acme\\Dir"));
  EXPECT_FALSE(NamesRegistryDirectory("C:\\HKLM\\Dir"));
}

TEST(PreviousInstallation, ReadsValuesAtRegistryPaths) {
  MemoryRegistry registry;
  // The two roots hold different values under the same key and name, so a mix-up of roots would
  // show.
  registry.SetString(RegistryRoot::kCurrentUser, "Software\\Acme", "Dir", "C:\\Users\\Acme");
  registry.SetString(RegistryRoot::kLocalMachine, "Software\\Acme", "Dir", "D:\\Acme");
  EXPECT_EQ(ReadValueAtPath(registry, "HKCU\\Software\\Acme\\Dir"), "C:\\Users\\Acme");
  // One backslash before the root name is accepted. A missing value, a missing key and a path
  // without a root all read as an empty text.
  EXPECT_EQ(ReadValueAtPath(registry, "\\HKLM\\Software\\Acme\\Dir"), "D:\\Acme");
  EXPECT_EQ(ReadValueAtPath(registry, "HKLM\\Software\\Acme\\Missing"), "");
  EXPECT_EQ(ReadValueAtPath(registry, "HKLM\\Software\\Nothing\\Dir"), "");
  EXPECT_EQ(ReadValueAtPath(registry, "Software\\Acme\\Dir"), "");
  // The failed reads above must have closed their keys as well.
  EXPECT_EQ(registry.OpenHandleCount(), 0);

  // The quiet command wins; a key without either has none.
  registry.SetString(RegistryRoot::kLocalMachine, kKey, "UninstallString", "un.exe /u:\"Acme\"");
  EXPECT_EQ(RegisteredUninstallCommand(registry, "Acme"), "un.exe /u:\"Acme\"");
  // The plain command stays registered beside this one, so the next check shows which is
  // preferred.
  registry.SetString(RegistryRoot::kLocalMachine, kKey, "QuietUninstallString", "un.exe /a");
  EXPECT_EQ(RegisteredUninstallCommand(registry, "Acme"), "un.exe /a");
  EXPECT_EQ(RegisteredUninstallCommand(registry, "Other"), "");
}

#if TESS_HAVE_SCRATCH_DRIVE
TEST(PreviousInstallation, ExistsOnlyAtAnExistingLocation) {
  ScratchDrive drive;
  drive.MakeFolder("C:\\Acme");
  struct Case {
    const char* name;
    const char* location;  // in the Uninstall key; null: no key
    const char* fallback;  // the value the fallback path names; null: none
    const char* expect_location;
    bool exists;
  } cases[] = {
      {"key with location", "C:\\Acme", nullptr, "C:\\Acme", true},
      {"location gone", "C:\\Gone", "C:\\Acme", "C:\\Gone", false},
      {"empty location, fallback", "", "C:\\Acme", "C:\\Acme", true},
      {"no key, fallback", nullptr, "C:\\Acme", "C:\\Acme", true},
      {"nothing", nullptr, nullptr, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new registry for each case keeps the values of one from leaking into the next.
    MemoryRegistry registry;
    if (c.location) {
      registry.SetString(RegistryRoot::kLocalMachine, kKey, "InstallLocation", c.location);
      registry.SetString(RegistryRoot::kLocalMachine, kKey, "DisplayVersion", "1.5");
      registry.SetString(RegistryRoot::kLocalMachine, kKey, "SharedFiles", "\"C:\\s.dll\"1");
      registry.SetString(RegistryRoot::kLocalMachine, kKey, "ProductStartMenu", "Acme");
    }
    if (c.fallback) {
      registry.SetString(RegistryRoot::kLocalMachine, "Software\\Acme", "Dir", c.fallback);
    }
    const PreviousInstallation p =
        ReadPreviousInstallation(registry, drive.fs(), "Acme", "HKLM\\Software\\Acme\\Dir");
    EXPECT_EQ(p.location, c.expect_location);
    EXPECT_EQ(p.exists, c.exists);
    // These values depend on the key alone. They are read even when the location is gone or came
    // from the fallback, and without a key they are empty.
    EXPECT_EQ(p.installed_version, c.location ? "1.5" : "");
    EXPECT_EQ(p.shared_files, c.location ? "\"C:\\s.dll\"1" : "");
    EXPECT_EQ(p.start_menu, c.location ? "Acme" : "");
    EXPECT_EQ(registry.OpenHandleCount(), 0);
  }
}
#endif

}  // namespace
}  // namespace tess::testing
