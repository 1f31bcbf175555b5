// The package's choice of exit codes reaches the uninstaller through the Uninstall key,
// also for a reinstallation that changed it and for a record the uninstaller refuses.
#include <gtest/gtest.h>

#include "tests/unit/uninstall/removal_fixture.h"

namespace tess::testing {
namespace {

#if defined(TESS_HAVE_SCRATCH_DRIVE)

TEST_F(InstalledProduct, TheChoiceOfExitCodesTravelsInTheUninstallKey) {
  for (const bool conventional : {true, false, true}) {
    SCOPED_TRACE(conventional);
    key_facts.conventional_exit_codes = conventional;
    Install({"C:\\App\\a.txt"});
    Removal removal(drive.fs(), registry, facts, ui, system);
    ASSERT_TRUE(Load(removal).ok);
    EXPECT_EQ(removal.conventional_exit_codes, conventional);
  }
  // A record refused for a lost InstallLocation still knows the choice.
  RegistryKey key(registry);
  ASSERT_TRUE(key.Open(RegistryRoot::kLocalMachine,
                       "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\App",
                       kRegOpenExisting, kRightsReadWrite));
  key.DeleteValue("InstallLocation");
  key.Close();
  Removal removal(drive.fs(), registry, facts, ui, system);
  EXPECT_FALSE(Load(removal).ok);
  EXPECT_TRUE(removal.conventional_exit_codes);
}

#endif

}  // namespace
}  // namespace tess::testing
