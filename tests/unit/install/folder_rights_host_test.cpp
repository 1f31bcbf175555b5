#include <gtest/gtest.h>

#include "core/system_error.h"
#include "install/folder_rights.h"
#include "install/install_log.h"
#include "install_test_support.h"
#include "system/security.h"

namespace tess {
namespace {

// Shared by both tests and not reset between them, so assertions on these values belong after the
// call that fills them.
RightsGrant last_grant;
String last_protected_path, last_descriptor;

FolderRightsCalls RecordingCalls() {
  FolderRightsCalls calls;
  calls.user_sid = [] { return String("S-1-5-21-7"); };
  calls.add_grant = [](const String&, const RightsGrant& grant) {
    last_grant = grant;
    return uint32_t{0};
  };
  calls.set_protected = [](const String& path, const String& descriptor) {
    last_protected_path = path;
    last_descriptor = descriptor;
    return uint32_t{0};
  };
  return calls;
}

TEST(FolderRights, TheUserGetsModifyRightsNotFullControlAndTheResultIsLogged) {
  testing::ScratchDrive drive;
  drive.MakeFolder("C:\\App");
  InstallLog log(drive.fs());
  ASSERT_TRUE(log.Create());
  EXPECT_EQ(GrantFolderRights(drive.fs(), log, "C:\\App", RecordingCalls()), 0u);
  EXPECT_EQ(last_grant.sid, "S-1-5-21-7");
  EXPECT_EQ(last_grant.rights, kModifyRights);
  EXPECT_EQ(last_grant.rights & 0x10000000u, 0u);  // no GENERIC_ALL
  // The mask is 0x00040000 for WRITE_DAC plus 0x00080000 for WRITE_OWNER; either right would let
  // the user widen the others.
  EXPECT_EQ(last_grant.rights & 0x000C0000u, 0u);  // neither WRITE_DAC nor WRITE_OWNER
  EXPECT_EQ(last_grant.inheritance, kInheritToFilesAndFolders);

  // The stubs report success, so code 3 has to come from the folder being absent on the drive.
  EXPECT_EQ(GrantFolderRights(drive.fs(), log, "C:\\Missing", RecordingCalls()), 3u);
  EXPECT_EQ(log.Contents(),
            "Granting rights to directory \"C:\\App\"...OK\r\n"
            "Granting rights to directory \"C:\\Missing\"...FAILED code 3: " +
                SystemErrorText(3) + "\r\n\r\n");
}

TEST(FolderRights, TheUninstallDataFolderKeepsProtectedRightsOfItsOwn) {
  testing::ScratchDrive drive;
  InstallLog log(drive.fs());
  ASSERT_TRUE(log.Create());
  EXPECT_EQ(ProtectUninstallDataFolder(log, "C:\\App\\uninstall", RecordingCalls()), 0u);
  EXPECT_EQ(last_protected_path, "C:\\App\\uninstall");
  // Protected from inheritance; write access only for the system and the
  // administrators; the users, the installing one among them, read and execute. An
  // entry for the installing user would let their unelevated programs replace the
  // uninstaller that they later start elevated.
  EXPECT_EQ(last_descriptor, "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)");
  EXPECT_EQ(last_descriptor.Find("S-1-5-21-7"), -1);
  EXPECT_EQ(log.Contents(), "");
}

}  // namespace
}  // namespace tess
