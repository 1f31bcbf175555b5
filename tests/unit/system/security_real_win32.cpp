// The security calls against the running system. Wine accepts folder security but does
// not keep it, so these check that each call is made and accepted; the descriptors
// themselves are tested as data.
#include <gtest/gtest.h>

#include "system/file_layer.h"
#include "system/path.h"
#include "system/private_folder.h"
#include "system/security.h"

namespace tess {
namespace {

TEST(SecurityReal, PrivateFolderGrantAndProtectionAreAccepted) {
  FileSystem& fs = SystemFileSystem();
  const String sid = CurrentUserSid();
  ASSERT_TRUE(sid.StartsWith("S-1-")) << sid.c_str();
  String folder;
  ASSERT_EQ(CreatePrivateTempFolder(fs, &folder), 0u);
  EXPECT_TRUE(folder.StartsWith(WithoutMarker(fs.TempFolder()).c_str())) << folder.c_str();
  EXPECT_TRUE(FolderExists(fs, folder));
  EXPECT_EQ(AddRightsGrant(folder, UserFolderGrant(sid)), 0u);
  const String inner = JoinPath(folder, "uninstall");
  ASSERT_EQ(fs.CreateFolder(inner), 0u);
  EXPECT_EQ(SetProtectedSecurity(inner, UninstallDataSecurity(sid)), 0u);
  EXPECT_EQ(AddRightsGrant(JoinPath(folder, "missing"), UserFolderGrant(sid)), 2u);
  EXPECT_EQ(fs.RemoveFolder(inner), 0u);
  EXPECT_EQ(fs.RemoveFolder(folder), 0u);
}

}  // namespace
}  // namespace tess
