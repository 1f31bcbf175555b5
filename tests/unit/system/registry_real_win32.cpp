// The registry key object against the real registry: stored byte layouts, trees, the
// 32/64-bit views, every user profile and the security of created keys.
#include <aclapi.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "system/registry.h"

namespace tess {
namespace {

// All tests share this key, and TearDown erases it under both roots, so nothing worth keeping may
// be stored below it.
constexpr const char kTestKey[] = "Software\\TessellonRegistryTest";

// True for a 32-bit process on 64-bit Windows, where part of the registry exists in two views; a
// failed query counts as false.
bool IsWow64() {
  BOOL wow = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow) && wow;
}

// The stored type and bytes, read straight from the system.
bool RawValue(HKEY root, const std::string& path, const char* name, DWORD* type, std::string* bytes,
              REGSAM view = 0) {
  HKEY key = nullptr;
  // view is added to the access rights, so the same path can reach the 32-bit or the 64-bit key; 0
  // leaves the choice to the system.
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) {
    return false;
  }
  // A value longer than 512 bytes makes the query fail with ERROR_MORE_DATA, and the function then
  // returns false.
  BYTE data[512];
  DWORD size = sizeof(data);
  const LONG error = RegQueryValueExA(key, name, nullptr, type, data, &size);
  RegCloseKey(key);
  if (error != ERROR_SUCCESS) return false;
  // The explicit size keeps zero bytes, so terminators and binary data can be compared exactly.
  bytes->assign(reinterpret_cast<char*>(data), size);
  return true;
}

bool KeyExists(HKEY root, const std::string& path, REGSAM view = 0) {
  HKEY key = nullptr;
  // A refused access counts as absent, just like a missing key.
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

class RegistryWin32Test : public ::testing::Test {
 protected:
  void TearDown() override {
    // A 32-bit process on 64-bit Windows reaches the 32-bit machine key with view 0 and needs the
    // second pass for the 64-bit one. Where both passes meet the same key the second finds
    // nothing, so the results are ignored.
    for (REGSAM view : {0, KEY_WOW64_64KEY}) {
      DeleteKeyAt(DefaultRegistry(), RegistryRoot::kCurrentUser, kTestKey, 0, view);
      DeleteKeyAt(DefaultRegistry(), RegistryRoot::kLocalMachine, kTestKey, 0, view);
    }
  }
};

TEST_F(RegistryWin32Test, StoredLayoutsAndReadBack) {
  RegistryKey key;
  // The root is the first part of the path here. Expecting "created" also means that a key left
  // over from an earlier run stops the test.
  ASSERT_EQ(key.OpenPath(std::string("\\hkcu\\").append(kTestKey).c_str(), 0, kRightsReadWrite),
            kRegOpenedCreated);
  ASSERT_TRUE(key.WriteString("sz", "abc"));
  ASSERT_TRUE(key.WriteString("expand", "%WINDIR%\\x", kRegWriteExpand));
  // Four different bytes reveal the stored order: 04 03 02 01.
  ASSERT_TRUE(key.WriteNumber("dword", 0x01020304));
  ASSERT_TRUE(key.WriteMultiString("multi", Array<String>{"one", "two"}));
  // The length is passed because the data has a zero byte in the middle, where a plain C string
  // would end.
  ASSERT_TRUE(key.WriteString("bin", String("\x01\x00\x02", 3), kRegWriteBinary));
  // The wide name and data path: "Wide\xE9" in the ANSI code page as a UTF-16 name.
  String wide_text;
  ASSERT_TRUE(String::ToWide("w\xE9", 2, kCodePageDefault, wide_text));
  ASSERT_TRUE(key.WriteString("Name\xE9", wide_text, kRegWriteWideName));

  struct Case {
    const char* name;
    DWORD type;
    std::string bytes;
  };
  // The lengths count the terminators: "abc" takes 3 + 1 bytes, the list 4 + 4 bytes and one more
  // zero that ends it. The last row was written as UTF-16 but is read through the ANSI call, which
  // converts it back to the code page.
  const Case cases[] = {
      {"sz", REG_SZ, std::string("abc\0", 4)},
      {"expand", REG_EXPAND_SZ, std::string("%WINDIR%\\x\0", 11)},
      {"dword", REG_DWORD, std::string("\x04\x03\x02\x01", 4)},
      {"multi", REG_MULTI_SZ, std::string("one\0two\0\0", 9)},
      {"bin", REG_BINARY, std::string("\x01\x00\x02", 3)},
      {"Name\xE9", REG_SZ, std::string("w\xE9\0", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD type = 0;
    std::string bytes;
    ASSERT_TRUE(RawValue(HKEY_CURRENT_USER, kTestKey, c.name, &type, &bytes));
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(bytes, c.bytes);
  }
  EXPECT_EQ(key.ReadString("sz").str(), "abc");
  EXPECT_EQ(key.ReadNumber("dword"), 0x01020304);
  // A number read as text comes out in decimal: 1 * 16777216 + 2 * 65536 + 3 * 256 + 4 = 16909060.
  EXPECT_EQ(key.ReadString("dword").str(), "16909060");
  EXPECT_EQ(key.ReadString("Name\xE9", "", kRegReadWideName), wide_text);
  Array<String> items;
  ASSERT_TRUE(key.ReadMultiString("multi", &items));
  EXPECT_EQ(items, (Array<String>{"one", "two"}));
  // Written elsewhere without a terminator, or as a short DWORD.
  HKEY raw = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kTestKey, 0, KEY_SET_VALUE, &raw), ERROR_SUCCESS);
  // Size 3 leaves out the terminator, so ReadString has to end the text by the stored size.
  RegSetValueExA(raw, "bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("xyz"), 3);
  // Two bytes are too few for a DWORD: ReadNumber is expected to return the caller's default, -1,
  // and not 2.
  RegSetValueExA(raw, "short", 0, REG_DWORD, reinterpret_cast<const BYTE*>("\x02\x00"), 2);
  RegCloseKey(raw);
  EXPECT_EQ(key.ReadString("bare").str(), "xyz");
  EXPECT_EQ(key.ReadNumber("short", -1), -1);
  EXPECT_EQ(key.DeleteValue("bare"), kRegDeleted);
  EXPECT_EQ(key.DeleteValue("bare"), kRegDeleteNotFound);
}

TEST_F(RegistryWin32Test, TreesAndEmptyKeys) {
  RegistryKey key;
  // Opening the deepest path also creates the levels above it, which gives DeleteKey a tree to
  // work on.
  ASSERT_NE(key.Open(RegistryRoot::kCurrentUser, std::string(kTestKey).append("\\A\\B\\C").c_str(),
                     0, kRightsReadWrite),
            kRegOpenFailed);
  ASSERT_TRUE(key.WriteString("v", "1"));
  key.Close();
  ASSERT_NE(key.Open(RegistryRoot::kCurrentUser, kTestKey, kRegOpenExisting, kRightsFull),
            kRegOpenFailed);
  // A still holds B, so this call has to refuse and leave the tree for the delete without the
  // flag, which removes A with all its contents.
  EXPECT_EQ(key.DeleteKey("A", kRegDeleteOnlyIfEmpty), kRegDeleteNotEmpty);
  EXPECT_EQ(key.DeleteKey("Missing"), kRegDeleteNotFound);
  EXPECT_EQ(key.DeleteKey("A"), kRegDeleted);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, std::string(kTestKey) + "\\A"));
  EXPECT_TRUE(key.IsEmpty());
}

TEST_F(RegistryWin32Test, ViewsOfTheMachineSoftwareKey) {
  RegistryKey key;
  // With no view named, a 32-bit process on 64-bit Windows writes to the 32-bit key; the second
  // open names the 64-bit view for the same path.
  ASSERT_NE(key.Open(RegistryRoot::kLocalMachine, kTestKey, 0, kRightsReadWrite), kRegOpenFailed);
  ASSERT_TRUE(key.WriteString("view", "32"));
  ASSERT_NE(key.Open(RegistryRoot::kLocalMachine, kTestKey, kRegOpenNoPush,
                     kRightsReadWrite | kViewKey64),
            kRegOpenFailed);
  ASSERT_TRUE(key.WriteString("view", "64"));
  key.CloseAll();
  DWORD type = 0;
  std::string bytes;
  ASSERT_TRUE(RawValue(HKEY_LOCAL_MACHINE, kTestKey, "view", &type, &bytes, KEY_WOW64_32KEY));
  const bool wow64 = IsWow64();
  // On 32-bit Windows both views are the same key and the second write wins.
  EXPECT_EQ(bytes, wow64 ? std::string("32\0", 3) : std::string("64\0", 3));
  ASSERT_TRUE(RawValue(HKEY_LOCAL_MACHINE, kTestKey, "view", &type, &bytes, KEY_WOW64_64KEY));
  EXPECT_EQ(bytes, std::string("64\0", 3));
  if (wow64) {
    // Seen from the 64-bit side, the 32-bit key lies under Wow6432Node.
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Wow6432Node\\TessellonRegistryTest",
                          KEY_WOW64_64KEY));
    // Deleting in the 64-bit view leaves the 32-bit key.
    EXPECT_EQ(DeleteKeyAt(DefaultRegistry(), RegistryRoot::kLocalMachine, kTestKey, 0, kViewKey64),
              kRegDeleted);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kTestKey, KEY_WOW64_64KEY));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kTestKey, KEY_WOW64_32KEY));
  }
}

TEST_F(RegistryWin32Test, AllUserProfilesIncludeTheCurrentUser) {
  const std::string path = std::string(kTestKey) + "\\Profiles";
  EXPECT_TRUE(WriteStringInProfiles(DefaultRegistry(), path.c_str(), "p", "v", 0, 0));
  DWORD type = 0;
  std::string bytes;
  // The current user stands for all profiles: the value has to show up under HKEY_CURRENT_USER.
  ASSERT_TRUE(RawValue(HKEY_CURRENT_USER, path, "p", &type, &bytes));
  EXPECT_EQ(bytes, std::string("v\0", 2));
  // Removing the last value also removes the emptied Profiles key, but the cleanup stops there:
  // the parent stays although it is now empty too.
  EXPECT_TRUE(
      DeleteValueInProfiles(DefaultRegistry(), path.c_str(), "p", kRegWriteDeleteEmptyKey, 0));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, path));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kTestKey));
}

// Looks for an allow entry of a well-known SID in a key's DACL; returns its mask or 0.
DWORD AllowedMask(HKEY root, const char* path, WELL_KNOWN_SID_TYPE who) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, READ_CONTROL, &key) != ERROR_SUCCESS) return 0;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  DWORD mask = 0;
  // dacl points into the block returned as sd, so it is valid until sd is freed and is not freed
  // itself.
  if (GetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                      nullptr, &sd) == ERROR_SUCCESS &&
      dacl) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sid_size = sizeof(sid);
    CreateWellKnownSid(who, nullptr, sid, &sid_size);
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      ACCESS_ALLOWED_ACE* ace = nullptr;
      if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace))) continue;
      // The type is checked first because other kinds of entry may be laid out differently.
      // SidStart is the first part of a SID stored inside the entry, hence its address.
      if (ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
          EqualSid(reinterpret_cast<PSID>(&ace->SidStart), sid)) {
        // One SID can have several entries, so their rights are combined.
        mask |= ace->Mask;
      }
    }
  }
  if (sd) LocalFree(sd);
  RegCloseKey(key);
  return mask;
}

TEST_F(RegistryWin32Test, CreatedKeysGiveNobodyFullAccessAndTheProductKeyLetsUsersWrite) {
  const std::string plain = std::string(kTestKey) + "\\Plain";
  const std::string product = std::string(kTestKey) + "\\Product";
  RegistryKey key;
  ASSERT_NE(key.Open(RegistryRoot::kLocalMachine, plain.c_str(), 0, kRightsReadWrite),
            kRegOpenFailed);
  ASSERT_NE(key.Open(RegistryRoot::kLocalMachine, product.c_str(), kRegOpenUsersMayWrite,
                     kRightsReadWrite),
            kRegOpenFailed);
  key.CloseAll();
  // Full access means that all bits of KEY_ALL_ACCESS are present; Everyone may hold some of them,
  // but not the whole set.
  EXPECT_NE(AllowedMask(HKEY_LOCAL_MACHINE, plain.c_str(), WinWorldSid) & KEY_ALL_ACCESS,
            static_cast<DWORD>(KEY_ALL_ACCESS));
  EXPECT_NE(AllowedMask(HKEY_LOCAL_MACHINE, product.c_str(), WinWorldSid) & KEY_ALL_ACCESS,
            static_cast<DWORD>(KEY_ALL_ACCESS));
  const DWORD users = AllowedMask(HKEY_LOCAL_MACHINE, product.c_str(), WinBuiltinUsersSid);
  EXPECT_EQ(users & kUsersProductKeyRights, kUsersProductKeyRights);
  // Users may write to the product key but not delete it, change its permissions or take
  // ownership.
  EXPECT_EQ(users & (DELETE | WRITE_DAC | WRITE_OWNER), 0u);
}

}  // namespace
}  // namespace tess
