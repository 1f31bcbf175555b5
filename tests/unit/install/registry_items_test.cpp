/*
 * Runs registry item text through conversion, record splitting, writing and removal, with an
 * in-memory registry in place of the real one. The fixture's registry redirects like 64-bit
 * Windows, so a path under HKLM\Software lands below Wow6432Node unless the job carries
 * kViewKey64. Tests write with Write, then look with Has, SecurityOf or a Snapshot. Removal finds
 * its keys from the text and view it is given, so both must match those of the write.
 */
#include "install/registry_items.h"

#include <gtest/gtest.h>

#include "system/memory_registry.h"
#include "tests/unit/install/registry_snapshot.h"

namespace tess {
namespace {

using testing::Snapshot;

// The explicit length keeps zero bytes inside and at the end of a value, where a plain C string
// would stop.
String Bytes(const char* bytes, int32_t length) { return String(bytes, length); }

TEST(RegistryItemBytes, EachTypeIsConvertedAsStored) {
  const auto upper = [](String& text) { text.ReplaceAll("%X%", "C:\\App"); };
  struct Case {
    uint32_t type;
    const char* data;
    String bytes;
  } cases[] = {
      {kRegSz, "%X%\\a", Bytes("C:\\App\\a\0", 9)},
      {kRegExpandSz, "%X%", Bytes("%X%\0", 4)},  // not expanded: the system expands it
      {kRegBinary, "0A 0b ff", Bytes("\x0a\x0b\xff", 3)},
      {kRegBinary, "ABC", Bytes("ABC", 3)},     // odd length: the text itself
      {kRegBinary, "0g 11", Bytes("0g11", 4)},  // not hex: the text without spaces
      {kRegDword, "-1", Bytes("\xff\xff\xff\xff", 4)},
      {kRegDword, "258", Bytes("\x02\x01\x00\x00", 4)},
      {kRegQword, "4294967296x", Bytes("\x00\x00\x00\x00\x01\x00\x00\x00", 8)},
      {7, "a", Bytes("a", 1)},
  };
  // Numbers are stored lowest byte first: 258 is 0x0102 and becomes 02 01 00 00, and 4294967296 is
  // 2^32, so only the fifth byte is 1; the "x" after its digits is ignored. The two string types
  // gain a closing zero byte, so the 8 characters of "C:\App\a" take 9 bytes, while type 7 gets
  // none.
  for (const Case& c : cases) {
    EXPECT_EQ(RegistryItemBytes(c.type, c.data, upper), c.bytes) << c.type << " " << c.data;
  }
}

TEST(RegistryItemRecords, LinesOutsideQuotesEndRecords) {
  // The blank line gives no record, and the last line end opens none. In the second record the
  // quoted line break stays in its field, and the closing commas add two empty fields, which makes
  // six.
  Array<RegistryItemRecord> records =
      ReadRegistryItemRecords("\\HKLM\\Software\\A\r\n\r\n\\HKLM\\Software\\A,\"x\r\ny\",1,v,,\n");
  ASSERT_EQ(records.Count(), 2);
  EXPECT_EQ(records[0].fields.Count(), 1);
  ASSERT_EQ(records[1].fields.Count(), 6);
  EXPECT_EQ(records[1].fields[1], "x\r\ny");
}

class RegistryItemsTest : public ::testing::Test {
 protected:
  void Write(const String& text, uint32_t view = 0) {
    RegistryItemsJob job(reg, errors);
    job.view_bits = view;
    WriteRegistryItems(job, text);
  }
  // The path is taken as spelled, without redirection, so a test must write out Wow6432Node to see
  // a 32-bit product's values.
  bool Has(RegistryRoot root, const char* path, const char* name, uint32_t* type = nullptr,
           String* bytes = nullptr) {
    String ignored;
    return reg.GetValue(root, path, name, type, bytes ? bytes : &ignored);
  }
  MemoryRegistry reg{/*wow64=*/true};
  ErrorReport errors;
};

TEST_F(RegistryItemsTest, InstallThenRemoveRestoresTheRegistryExceptKeptValues) {
  reg.SetString(RegistryRoot::kLocalMachine, "Software\\Wow6432Node\\Other", "x", "y");
  reg.CreateKeyPath(RegistryRoot::kCurrentUser, "Software");
  const std::string before = Snapshot(reg, RegistryRoot::kLocalMachine);
  // The fields are path, name, type, data and two flags. A 1 in the fifth keeps the value from
  // being written (Skipped); a 1 in the sixth keeps it at removal (Stays). A path alone makes the
  // key, and an empty name means the key's default value.
  const String text =
      "\\HKLM\\Software\\Acme\\Tool\r\n"
      "\\HKLM\\Software\\Acme\\Tool,Count,4,7,,\r\n"
      "\\HKLM\\Software\\Acme\\Tool,Skipped,1,never,1,\r\n"
      "\\HKLM\\Software\\Kept,Stays,1,yes,,1\r\n"
      "\\HKLM\\Software\\Acme\\Tool,,1,default,,\r\n";
  Write(text);
  EXPECT_EQ(errors.text(), "");
  uint32_t type = 0;
  String bytes;
  // A 32-bit product's keys land in the 32-bit view.
  ASSERT_TRUE(Has(RegistryRoot::kLocalMachine, "Software\\Wow6432Node\\Acme\\Tool", "Count", &type,
                  &bytes));
  EXPECT_EQ(type, kRegDword);
  EXPECT_EQ(bytes, Bytes("\x07\0\0\0", 4));
  EXPECT_TRUE(Has(RegistryRoot::kLocalMachine, "Software\\Wow6432Node\\Acme\\Tool", ""));
  EXPECT_FALSE(Has(RegistryRoot::kLocalMachine, "Software\\Wow6432Node\\Acme\\Tool", "Skipped"));

  RemoveRegistryItems(reg, 0, text);
  EXPECT_TRUE(Has(RegistryRoot::kLocalMachine, "Software\\Wow6432Node\\Kept", "Stays"));
  // The key record took the tree; the product's parent "Acme" was made by the write and
  // is left as the record names only the tool's key.
  EXPECT_FALSE(reg.KeyExists(RegistryRoot::kLocalMachine, "Software\\Wow6432Node\\Acme\\Tool"));
  reg.SetString(RegistryRoot::kLocalMachine, "Software\\Wow6432Node\\Kept", "Stays", "");
  // With view 0 these paths are redirected too, so the two calls clear the kept key and the parent
  // Acme, which would otherwise make the snapshots differ.
  DeleteKeyAt(reg, RegistryRoot::kLocalMachine, "Software\\Kept", 0, 0);
  DeleteKeyAt(reg, RegistryRoot::kLocalMachine, "Software\\Acme", 0, 0);
  EXPECT_EQ(Snapshot(reg, RegistryRoot::kLocalMachine), before);
}

TEST_F(RegistryItemsTest, SixtyFourBitProductWritesTheSixtyFourBitView) {
  const String text = "\\HKLM\\Software\\Acme,Name,1,v,,\r\n";
  Write(text, kViewKey64);
  EXPECT_TRUE(Has(RegistryRoot::kLocalMachine, "Software\\Acme", "Name"));
  EXPECT_FALSE(reg.KeyExists(RegistryRoot::kLocalMachine, "Software\\Wow6432Node\\Acme"));
  // Needs the view of the write: with 0 it would look below Wow6432Node and miss the value.
  RemoveRegistryItems(reg, kViewKey64, text);
  EXPECT_FALSE(Has(RegistryRoot::kLocalMachine, "Software\\Acme", "Name"));
}

// The line with four fields and the key below a denied parent each add one entry, in record order,
// and Fine is still written. The report spells the key as the record does, without Wow6432Node.
TEST_F(RegistryItemsTest, FailuresAreReportedAndTheRestIsWritten) {
  reg.DenyWrites(RegistryRoot::kLocalMachine, "Software\\Wow6432Node\\Locked");
  Write(
      "a,b,c,d\r\n"
      "\\HKLM\\Software\\Locked\\Sub,V,1,x,,\r\n"
      "\\HKLM\\Software\\Fine,V,1,x,,\r\n");
  EXPECT_EQ(errors.text(),
            "Illegal registry entry: a,b,c,d\r\n"
            "Failed to create registry key: \\HKLM\\Software\\Locked\\Sub\r\n");
  EXPECT_TRUE(Has(RegistryRoot::kLocalMachine, "Software\\Wow6432Node\\Fine", "V"));
}

// Acme\Run lies beside the product key under the same parent, so its inherited rights show that
// the wider access goes to Acme\Tool itself and not to its siblings.
TEST_F(RegistryItemsTest, ProductKeyLetsUsersWriteAndEveryOtherKeyInherits) {
  RegistryItemsJob job(reg, errors);
  CreateProductKey(job, "Acme\\Tool");
  Write("\\HKLM\\Software\\Classes\\AcmeFile\r\n\\HKLM\\Software\\Acme\\Run,A,1,x,,\r\n");
  EXPECT_EQ(reg.SecurityOf(RegistryRoot::kLocalMachine, "Software\\Wow6432Node\\Acme\\Tool"),
            KeySecurity::kUsersMayWrite);
  EXPECT_EQ(reg.SecurityOf(RegistryRoot::kLocalMachine, "Software\\Wow6432Node\\Acme\\Run"),
            KeySecurity::kInherited);
  EXPECT_EQ(reg.SecurityOf(RegistryRoot::kLocalMachine, "Software\\Wow6432Node\\Classes\\AcmeFile"),
            KeySecurity::kInherited);
}

// Depth matters as well as the name: a key directly below Software\Classes or HKCR is shared, but
// {1} one level below CLSID is not. In the same way App Paths\acme.exe may go while
// CurrentVersion\Run may not.
TEST(SharedSystemKeys, TreesOfTheSystemAreNeverDeleted) {
  struct Case {
    RegistryRoot root;
    const char* path;
    bool shared;
  } cases[] = {
      {RegistryRoot::kLocalMachine, "", true},
      {RegistryRoot::kLocalMachine, "Software", true},
      {RegistryRoot::kLocalMachine, "Software\\Classes", true},
      {RegistryRoot::kLocalMachine, "Software\\Classes\\CLSID", true},
      {RegistryRoot::kLocalMachine, "Software\\Classes\\AcmeFile", true},
      {RegistryRoot::kLocalMachine, "Software\\Classes\\CLSID\\{1}", false},
      {RegistryRoot::kLocalMachine, "Software\\Microsoft", true},
      {RegistryRoot::kLocalMachine, "Software\\Microsoft\\Windows", true},
      {RegistryRoot::kLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", true},
      {RegistryRoot::kLocalMachine,
       "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\acme.exe", false},
      {RegistryRoot::kLocalMachine, "Software\\Wow6432Node", true},
      {RegistryRoot::kLocalMachine, "Software\\Wow6432Node\\Acme", false},
      {RegistryRoot::kLocalMachine, "SYSTEM\\CurrentControlSet\\Services\\x", true},
      {RegistryRoot::kLocalMachine, "Software\\Acme", false},
      {RegistryRoot::kClassesRoot, "CLSID", true},
      {RegistryRoot::kClassesRoot, ".txt", true},
      {RegistryRoot::kClassesRoot, "CLSID\\{1}", false},
      {RegistryRoot::kCurrentUser, "Software\\Acme", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsSharedSystemKey(c.root, c.path), c.shared) << c.path;
  }
}

TEST_F(RegistryItemsTest, RemovalSkipsSharedKeysAndShortPaths) {
  reg.SetString(RegistryRoot::kLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                "other", "x");
  reg.SetString(RegistryRoot::kClassesRoot, ".txt", "", "txtfile");
  // The 64-bit view makes the records point at the keys seeded above. Deleting Software would also
  // take the Run value, so the check on "other" covers that record too.
  RemoveRegistryItems(reg, kViewKey64,
                      "\\HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\r\n"
                      "\\HKCR\\.txt\r\n\\HKLM\\Software\r\n");
  EXPECT_TRUE(Has(RegistryRoot::kLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                  "other"));
  EXPECT_TRUE(Has(RegistryRoot::kClassesRoot, ".txt", ""));
}

}  // namespace
}  // namespace tess
