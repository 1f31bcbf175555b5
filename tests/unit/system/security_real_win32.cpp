// The security calls against the running system. Wine accepts folder security but does
// not keep it, so these check that each call is made and accepted; the descriptors
// themselves are tested as data.
#include <windows.h>
// clang-format off
#include <sddl.h>
// clang-format on

#include <gtest/gtest.h>

#include "core/wide_text.h"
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
  EXPECT_EQ(SetProtectedSecurity(inner, UninstallDataSecurity()), 0u);
  EXPECT_EQ(AddRightsGrant(JoinPath(folder, "missing"), UserFolderGrant(sid)), 2u);
  EXPECT_EQ(fs.RemoveFolder(inner), 0u);
  EXPECT_EQ(fs.RemoveFolder(folder), 0u);
}

// The uninstall data folder's descriptor as the system reads it: protected, three
// allow entries inherited by files and folders, and none of them the running user's, who
// must not be able to replace what an elevated uninstaller runs.
TEST(SecurityReal, UninstallDataDescriptorGivesTheUserNoWriteAccess) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      ToWideText(UninstallDataSecurity()).c_str(), SDDL_REVISION_1, &descriptor, nullptr));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
  EXPECT_NE(control & SE_DACL_PROTECTED, 0);
  BOOL present = FALSE, defaulted = FALSE;
  PACL acl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted));
  ASSERT_TRUE(present && acl);
  ASSERT_EQ(acl->AceCount, 3);
  const String user = CurrentUserSid();
  struct Expected {
    const char* sid;
    DWORD mask;
  } expected[] = {{"S-1-5-18", FILE_ALL_ACCESS},
                  {"S-1-5-32-544", FILE_ALL_ACCESS},
                  {"S-1-5-32-545", kReadAndExecuteRights}};
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(acl, i, &ace));
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(allowed->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    EXPECT_EQ(allowed->Mask, expected[i].mask) << i;
    wchar_t* text = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidW(&allowed->SidStart, &text));
    const String sid = FromWideText(text);
    LocalFree(text);
    EXPECT_EQ(sid, expected[i].sid);
    EXPECT_NE(sid, user);
  }
  LocalFree(descriptor);
}

}  // namespace
}  // namespace tess
