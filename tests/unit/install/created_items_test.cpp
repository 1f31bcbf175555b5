#include "install/created_items.h"

#include <gtest/gtest.h>

#include "install/registry_items.h"
#include "system/memory_registry.h"
#include "tests/unit/install/install_test_support.h"

namespace tess::testing {
namespace {

#if defined(TESS_HAVE_SCRATCH_DRIVE)
TEST(CreatedItems, TheFoldersATreeCreationMadeAreNotedDeepestFirst) {
  ScratchDrive drive;
  drive.MakeFolder("C:\\Program Files");
  Array<String> created;
  ASSERT_TRUE(CreateFolderTreeNoting(drive.fs(), "C:\\Program Files\\Featherlight\\Quill Writer\\",
                                     &created));
  EXPECT_EQ(created, Array<String>({"C:\\Program Files\\Featherlight\\Quill Writer",
                                    "C:\\Program Files\\Featherlight"}));
  // A tree that is there already adds nothing; one below it only what it made.
  ASSERT_TRUE(CreateFolderTreeNoting(drive.fs(), "C:\\Program Files\\Featherlight", &created));
  ASSERT_TRUE(
      CreateFolderTreeNoting(drive.fs(), "C:\\Program Files\\Featherlight\\Shared", &created));
  EXPECT_EQ(created.Count(), 3);
  EXPECT_EQ(created[2], "C:\\Program Files\\Featherlight\\Shared");
  // A tree that cannot be made notes nothing and keeps the creation's answer.
  drive.Write("C:\\File", "x");
  EXPECT_FALSE(CreateFolderTreeNoting(drive.fs(), "C:\\File\\Below", &created));
  EXPECT_EQ(created.Count(), 3);
}
#endif

class CreatedKeysTest : public ::testing::Test {
 protected:
  CreatedKeysTest() {
    registry.CreateKeyPath(RegistryRoot::kLocalMachine, "Software\\Existing");
    registry.CreateKeyPath(RegistryRoot::kCurrentUser, "Software");
    const char* list = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
    for (const char* sid : {"S-1-5-21-1", "S-1-5-21-2"}) {
      registry.CreateKeyPath(RegistryRoot::kLocalMachine, String(list) + "\\" + sid);
      registry.CreateKeyPath(RegistryRoot::kUsers, String(sid) + "\\Software");
    }
    // The second profile has the vendor's key already.
    registry.CreateKeyPath(RegistryRoot::kUsers, "S-1-5-21-2\\Software\\Featherlight");
    job.created_keys = &created;
  }

  MemoryRegistry registry;
  ErrorReport errors;
  RegistryItemsJob job{registry, errors};
  Array<String> created;
};

// The keys that registry items and the product's key made are noted once each, deepest
// first per item; keys that were there before are not, and nor are keys the job could
// not make.
TEST_F(CreatedKeysTest, OnlyTheKeysTheItemsMadeAreNoted) {
  WriteRegistryItems(job,
                     "\\HKCU\\Software\\Featherlight\\Quill Writer,Theme,1,dark,,\r\n"
                     "\\HKCU\\Software\\Featherlight\\Quill Writer\\Recent,,1,x,,\r\n"
                     "\\HKLM\\Software\\Featherlight\\Quill Writer\r\n"
                     "\\HKLM\\Software\\Existing,Value,4,1,,\r\n"
                     "\\HKLM\\Software\\Skipped\\Key,Value,4,1,1,\r\n"
                     "\\HKAU\\Software\\Featherlight\\Quill Writer,Opened,4,1,,\r\n");
  CreateProductKey(job, "Existing\\Product");
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(created, Array<String>({
                         "\\HKCU\\Software\\Featherlight\\Quill Writer",
                         "\\HKCU\\Software\\Featherlight",
                         "\\HKCU\\Software\\Featherlight\\Quill Writer\\Recent",
                         "\\HKLM\\Software\\Featherlight\\Quill Writer",
                         "\\HKLM\\Software\\Featherlight",
                         "\\HKU\\S-1-5-21-1\\Software\\Featherlight\\Quill Writer",
                         "\\HKU\\S-1-5-21-1\\Software\\Featherlight",
                         "\\HKU\\S-1-5-21-2\\Software\\Featherlight\\Quill Writer",
                         "\\HKU\\S-1-5-21-1\\Software\\Existing\\Product",
                         "\\HKU\\S-1-5-21-1\\Software\\Existing",
                         "\\HKU\\S-1-5-21-2\\Software\\Existing\\Product",
                         "\\HKU\\S-1-5-21-2\\Software\\Existing",
                         "\\HKLM\\Software\\Existing\\Product",
                     }));

  registry.DenyWrites(RegistryRoot::kLocalMachine, "Software\\Locked");
  WriteRegistryItems(job, "\\HKLM\\Software\\Locked\\Below\r\n");
  EXPECT_EQ(created.Count(), 13);
  EXPECT_EQ(registry.OpenHandleCount(), 0);
}

TEST_F(CreatedKeysTest, NothingIsNotedWithoutAList) {
  job.created_keys = nullptr;
  WriteRegistryItems(job, "\\HKCU\\Software\\Featherlight\\Quill Writer,Theme,1,dark,,\r\n");
  EXPECT_TRUE(
      registry.KeyExists(RegistryRoot::kCurrentUser, "Software\\Featherlight\\Quill Writer"));
  EXPECT_TRUE(created.empty());
}

}  // namespace
}  // namespace tess::testing
