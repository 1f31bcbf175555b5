// RegistryKey over the in-memory registry: paths and roots, the key stack, value
// encodings both ways, deletions, every user profile and the 32/64-bit views.
#include <gtest/gtest.h>

#include <string>

#include "core/fatal.h"
#include "system/memory_registry.h"
#include "system/registry.h"
#include "tests/support/fatal_catcher.h"

namespace tess {
namespace {

// Takes an explicit length because the test data holds NUL bytes, at which a plain C string would
// end.
String Bytes(const char* data, int32_t n) { return String(data, n); }

// GoogleTest builds a new fixture for each test, so every test starts with its own registry and
// handle counts begin afresh. The keys are locals of the test bodies and are destroyed before the
// registry they refer to.
class RegistryKeyTest : public ::testing::Test {
 protected:
  MemoryRegistry reg;
};

// --- Roots and paths

struct OpenPathCase {
  const char* path;
  RegistryRoot root;  // where the key must then exist
  // Path below the root without a closing backslash; shown_path, in contrast, always ends in one.
  const char* subkey;
  const char* shown_path;  // RegistryKey::path()
};

// Flags of 0 allow creation, and each row uses a different key, since a repeated one would report
// kRegOpenedExisting. The prefix is matched in any case, but path() shows the long root name in
// its fixed spelling.
TEST_F(RegistryKeyTest, OpenPathAcceptsEveryPrefixInAnyCase) {
  const OpenPathCase cases[] = {
      {"\\HKLM\\Software\\A", RegistryRoot::kLocalMachine, "Software\\A",
       "HKEY_LOCAL_MACHINE\\Software\\A\\"},
      {"\\hklm\\Software\\B", RegistryRoot::kLocalMachine, "Software\\B",
       "HKEY_LOCAL_MACHINE\\Software\\B\\"},
      {"\\HkCu\\X\\", RegistryRoot::kCurrentUser, "X", "HKEY_CURRENT_USER\\X\\"},
      {"\\HKCR\\.txt", RegistryRoot::kClassesRoot, ".txt", "HKEY_CLASSES_ROOT\\.txt\\"},
      {"\\HKU\\S-1\\Y", RegistryRoot::kUsers, "S-1\\Y", "HKEY_USERS\\S-1\\Y\\"},
      {"\\HKCC\\Z", RegistryRoot::kCurrentConfig, "Z", "HKEY_CURRENT_CONFIG\\Z\\"},
      {"\\HKDD\\W", RegistryRoot::kDynData, "W", "HKEY_DYN_DATA\\W\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    RegistryKey key(reg);
    EXPECT_EQ(key.OpenPath(c.path, 0, kRightsReadWrite), kRegOpenedCreated);
    EXPECT_EQ(key.path(), c.shown_path);
    EXPECT_TRUE(reg.KeyExists(c.root, c.subkey));
  }
}

// The value is stored on the root itself, so reading it back shows that "\\hkcu" led to the root
// and not to a subkey. The path shown still ends in a backslash.
TEST_F(RegistryKeyTest, PrefixWithoutFinalBackslashOpensTheRoot) {
  reg.SetString(RegistryRoot::kCurrentUser, "", "RootValue", "r");
  RegistryKey key(reg);
  ASSERT_EQ(key.OpenPath("\\hkcu", kRegOpenExisting, kRightsRead), kRegOpenedExisting);
  EXPECT_EQ(key.path(), "HKEY_CURRENT_USER\\");
  EXPECT_EQ(key.ReadString("RootValue"), "r");
  key.Close();
  EXPECT_EQ(reg.OpenHandleCount(), 0);
}

// The short root name needs its leading backslash and must end at a backslash or at the end of the
// text, so "\\HKLMSoftware" is refused. Long root names are refused here as well, although
// ParseRootName accepts them. \\HKAU stands for all users and names no single root, so it cannot
// be opened as one key.
TEST_F(RegistryKeyTest, OtherPrefixesFailWithBadPathname) {
  for (const char* path : {"HKLM\\Software", "\\HKAU\\Software", "\\HKXX\\A", "\\HKL", "",
                           "\\HKEY_LOCAL_MACHINE\\Software", "\\HKLMSoftware"}) {
    SCOPED_TRACE(path);
    RegistryKey key(reg);
    EXPECT_EQ(key.OpenPath(path, 0, kRightsReadWrite), kRegOpenFailed);
    EXPECT_EQ(key.last_error(), kErrorBadPathname);
    EXPECT_FALSE(key.IsOpen());
  }
}

TEST_F(RegistryKeyTest, OpenOnlyDoesNotCreateAndReportsTheSystemError) {
  RegistryKey key(reg);
  EXPECT_EQ(
      key.Open(RegistryRoot::kLocalMachine, "Software\\Missing", kRegOpenExisting, kRightsRead),
      kRegOpenFailed);
  EXPECT_EQ(key.last_error(), kErrorFileNotFound);
  EXPECT_FALSE(reg.KeyExists(RegistryRoot::kLocalMachine, "Software\\Missing"));
  // Without the box flag a failed open is reported only through the result and last_error().
  EXPECT_TRUE(reg.shown_errors().empty());
  // The box flag shows the failure with the key's path.
  EXPECT_EQ(key.Open(RegistryRoot::kLocalMachine, "Software\\Missing",
                     kRegOpenExisting | kRegOpenErrorBox, kRightsRead),
            kRegOpenFailed);
  ASSERT_EQ(reg.shown_errors().size(), 1u);
  EXPECT_EQ(reg.shown_errors()[0].error, kErrorFileNotFound);
  EXPECT_EQ(reg.shown_errors()[0].key_path, "HKEY_LOCAL_MACHINE\\Software\\Missing\\");
}

// Names are compared without regard to case, so the second spelling finds the key made by the
// first. Closing the key gives up the handle only; the key stays in the registry.
TEST_F(RegistryKeyTest, OpenTellsCreatedFromExisting) {
  RegistryKey key(reg);
  EXPECT_EQ(key.Open(RegistryRoot::kCurrentUser, "Software\\P", 0, kRightsReadWrite),
            kRegOpenedCreated);
  key.Close();
  EXPECT_EQ(key.Open(RegistryRoot::kCurrentUser, "software\\p", 0, kRightsReadWrite),
            kRegOpenedExisting);
}

TEST_F(RegistryKeyTest, StackRestoresEarlierKeysAndNoPushReplaces) {
  RegistryKey key(reg);
  ASSERT_NE(key.Open(RegistryRoot::kCurrentUser, "A", 0, kRightsReadWrite), kRegOpenFailed);
  // OpenSubkey works relative to the current key and pushes the new one on top, so A stays open
  // underneath.
  ASSERT_NE(key.OpenSubkey("B", 0, kRightsReadWrite), kRegOpenFailed);
  EXPECT_EQ(key.path(), "HKEY_CURRENT_USER\\A\\B\\");
  // With kRegOpenNoPush the new key takes the place of B on the stack. The path is still resolved
  // below B, which gives A\\B\\C, but the open handles are then A and C.
  ASSERT_NE(key.OpenSubkey("C", kRegOpenNoPush, kRightsReadWrite), kRegOpenFailed);
  EXPECT_EQ(key.path(), "HKEY_CURRENT_USER\\A\\B\\C\\");
  EXPECT_EQ(reg.OpenHandleCount(), 2);  // B was replaced, not kept
  key.Close();
  EXPECT_EQ(key.path(), "HKEY_CURRENT_USER\\A\\");
  // Writing after the Close proves that A is usable again and not merely shown in path(); the
  // value is looked up under A further down.
  ASSERT_TRUE(key.WriteString("InA", "1"));
  key.Close();
  EXPECT_FALSE(key.IsOpen());
  EXPECT_EQ(reg.OpenHandleCount(), 0);
  EXPECT_TRUE(reg.GetValue(RegistryRoot::kCurrentUser, "A", "InA", nullptr, nullptr));
  EXPECT_TRUE(reg.KeyExists(RegistryRoot::kCurrentUser, "A\\B\\C"));
}

TEST_F(RegistryKeyTest, DestructorAndCloseAllReleaseEveryHandle) {
  {
    // The inner block ends the key's life before the registry's handles are counted again. Three
    // opens without kRegOpenNoPush keep three handles, and the destructor has to release all of
    // them, not just the top one.
    RegistryKey key(reg);
    key.Open(RegistryRoot::kCurrentUser, "A", 0, kRightsReadWrite);
    key.OpenSubkey("B", 0, kRightsReadWrite);
    key.OpenSubkey("C", 0, kRightsReadWrite);
    EXPECT_EQ(reg.OpenHandleCount(), 3);
  }
  EXPECT_EQ(reg.OpenHandleCount(), 0);
}

// The key is never opened here. Reads give back the caller's default, writes give false and
// deletions give kRegDeleteError, so a caller that needs the reason must look at last_error().
TEST_F(RegistryKeyTest, EveryOperationWithoutAKeyFailsWithInvalidHandle) {
  RegistryKey key(reg);
  EXPECT_EQ(key.ReadString("x", "dflt"), "dflt");
  EXPECT_EQ(key.last_error(), kErrorInvalidHandle);
  EXPECT_FALSE(key.WriteString("x", "y"));
  EXPECT_EQ(key.last_error(), kErrorInvalidHandle);
  EXPECT_FALSE(key.WriteNumber("x", 1));
  EXPECT_EQ(key.DeleteValue("x"), kRegDeleteError);
  EXPECT_EQ(key.DeleteKey("x"), kRegDeleteError);
  // A subkey open needs a current key as its parent; it does not fall back to some root.
  EXPECT_EQ(key.OpenSubkey("x", 0, kRightsReadWrite), kRegOpenFailed);
  EXPECT_EQ(key.last_error(), kErrorInvalidHandle);
  EXPECT_FALSE(key.ValueExists("x"));
}

// --- Reading: one table over stored type and bytes

struct ReadCase {
  const char* label;
  uint32_t type;
  String bytes;
  uint32_t flags;
  // Null where the expected text holds NUL bytes and cannot be written as a C string; the loop
  // then compares with bytes instead.
  const char* text;  // ReadString with default "dflt"
  int32_t number;    // ReadNumber with default -7
};

// The default is returned only when the stored form cannot be used: a DWORD that is not 4 bytes
// long, or an unsupported type. Text without digits is a usable value and reads as 0, not as -7. A
// DWORD with all bits set is unsigned as text, 4294967295, but -1 as a number.
TEST_F(RegistryKeyTest, ReadsEveryEncodingAsTextAndNumber) {
  // Four 16-bit units: A, B and two NUL units. Stripping byte by byte would also remove the zero
  // high byte of B and leave 3 bytes; stripping whole units leaves 4.
  const String wide_ab = Bytes("A\0B\0\0\0\0\0", 8);
  const ReadCase cases[] = {
      {"sz with NUL", kRegSz, Bytes("hello\0", 6), 0, "hello", 0},
      {"sz without NUL", kRegSz, "hello", 0, "hello", 0},
      {"sz several NULs", kRegSz, Bytes("42\0\0\0", 5), 0, "42", 42},
      {"sz keep NULs", kRegSz, Bytes("ab\0\0", 4), kRegReadKeepNuls, nullptr, 0},
      {"expand sz", kRegExpandSz, Bytes("%TEMP%\\x\0", 9), 0, "%TEMP%\\x", 0},
      {"wide sz strips whole NUL units", kRegSz, wide_ab, kRegReadWideName, nullptr, 0},
      {"dword", kRegDword, Bytes("\x2A\0\0\0", 4), 0, "42", 42},
      {"dword high bit", kRegDword, Bytes("\xFF\xFF\xFF\xFF", 4), 0, "4294967295", -1},
      {"dword of 2 bytes", kRegDword, Bytes("\x02\0", 2), 0, "dflt", -7},
      {"dword of 8 bytes", kRegDword, Bytes("\x01\0\0\0\0\0\0\0", 8), 0, "dflt", -7},
      {"binary", kRegBinary, Bytes("12\0z", 4), 0, nullptr, 12},
      {"qword unsupported", 11, Bytes("\x01\0\0\0\0\0\0\0", 8), 0, "dflt", -7},
      {"empty sz", kRegSz, String(), 0, "", 0},
      {"sz number text", kRegSz, "-15 apples", 0, "-15 apples", -15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each row overwrites the same value, so type and bytes are replaced together and nothing of
    // the previous row is left.
    reg.SetValue(RegistryRoot::kCurrentUser, "R", "v", c.type, c.bytes);
    RegistryKey key(reg);
    ASSERT_EQ(key.Open(RegistryRoot::kCurrentUser, "R", kRegOpenExisting, kRightsRead),
              kRegOpenedExisting);
    const String text = key.ReadString("v", "dflt", c.flags);
    if (c.text) {
      EXPECT_EQ(text, c.text);
    } else if (c.flags & kRegReadWideName) {
      EXPECT_EQ(text, Bytes("A\0B\0", 4));  // B keeps the high byte of its unit
    } else {
      // Binary data and text read with kRegReadKeepNuls come back byte for byte, NULs included.
      EXPECT_EQ(text, c.bytes);
    }
    EXPECT_EQ(key.ReadNumber("v", -7, c.flags), c.number);
  }
}

// The limit is inclusive: a value of exactly kMaxRegistryValueSize bytes is read in full, while
// one byte more gives the default and no shortened text.
TEST_F(RegistryKeyTest, LargeValuesNeedTheSecondQueryAndOversizedOnesFail) {
  const String medium(std::string(5000, 'm'));
  String big;
  // Only the length of this value matters, as it must be refused for its size.
  big.SetLength(static_cast<int32_t>(kMaxRegistryValueSize) + 1);
  reg.SetValue(RegistryRoot::kCurrentUser, "R", "medium", kRegSz, medium);
  reg.SetValue(RegistryRoot::kCurrentUser, "R", "limit", kRegBinary,
               String(std::string(kMaxRegistryValueSize, 'x')));
  reg.SetValue(RegistryRoot::kCurrentUser, "R", "big", kRegBinary, big);
  RegistryKey key(reg);
  key.Open(RegistryRoot::kCurrentUser, "R", kRegOpenExisting, kRightsRead);
  EXPECT_EQ(key.ReadString("medium"), medium);
  EXPECT_EQ(key.ReadString("limit").length(), static_cast<int32_t>(kMaxRegistryValueSize));
  EXPECT_EQ(key.ReadString("big", "dflt"), "dflt");
}

// Reals are stored as text and booleans as numbers, yet ReadReal takes both: "on" reads as 1.0.
// The default is used for a missing value and for text that is no number, such as "abc".
TEST_F(RegistryKeyTest, BoolAndRealReadTheirTexts) {
  RegistryKey key(reg);
  key.Open(RegistryRoot::kCurrentUser, "R", 0, kRightsReadWrite);
  ASSERT_TRUE(key.WriteBool("on", true));
  ASSERT_TRUE(key.WriteBool("off", false));
  ASSERT_TRUE(key.WriteReal("pi", 3.25));
  ASSERT_TRUE(key.WriteReal("tenth", 0.1));
  ASSERT_TRUE(key.WriteString("junk", "abc"));
  EXPECT_TRUE(key.ReadBool("on"));
  // The default is the opposite of the stored value, so a read that fell back to it would be
  // noticed.
  EXPECT_FALSE(key.ReadBool("off", true));
  EXPECT_TRUE(key.ReadBool("missing", true));
  EXPECT_EQ(key.ReadString("pi"), "3.25");
  // The text is the short form that reads back as the same number, not a long row of digits.
  EXPECT_EQ(key.ReadString("tenth"), "0.1");
  EXPECT_DOUBLE_EQ(key.ReadReal("tenth"), 0.1);
  EXPECT_DOUBLE_EQ(key.ReadReal("junk", 2.5), 2.5);
  EXPECT_DOUBLE_EQ(key.ReadReal("missing", 1.5), 1.5);
  EXPECT_DOUBLE_EQ(key.ReadReal("on"), 1.0);
}

TEST_F(RegistryKeyTest, RequiredValueStopsTheRunWithKeyAndName) {
  // The product name is set without naming a registry or key, so it outlives this fixture; the
  // last line of the test resets it for the tests that follow.
  SetRegistryProductName("Foo App");
  reg.CreateKeyPath(RegistryRoot::kLocalMachine, "Software\\Foo");
  RegistryKey key(reg);
  key.Open(RegistryRoot::kLocalMachine, "Software\\Foo", kRegOpenExisting, kRightsRead);
  // The stop is caught and its message returned as text. The empty default is not handed out,
  // since a required value that is absent ends the run.
  EXPECT_EQ(testing::FatalTextOf([&] { key.ReadString("InstallPath", "", kRegReadRequired); }),
            "The following registry key is required by Foo App, but is invalid or does not "
            "exist:\n\nHKEY_LOCAL_MACHINE\\Software\\Foo\\InstallPath\n\nIf you have tried "
            "moving this program to a different computer by copying files, this will not "
            "work.  This program must be reinstalled.");
  // A missing key stops as well; a present value does not.
  RegistryKey none(reg);
  // This key was never opened, and \"required\" turns even that into a stop. The text \"(no
  // stop)\" is what the catcher gives when the call returns normally.
  EXPECT_NE(testing::FatalTextOf([&] { none.ReadNumber("X", 0, kRegReadRequired); }), "(no stop)");
  reg.SetString(RegistryRoot::kLocalMachine, "Software\\Foo", "InstallPath", "C:\\Foo");
  EXPECT_EQ(key.ReadString("InstallPath", "", kRegReadRequired), "C:\\Foo");
  SetRegistryProductName("");
}

// --- Writing: the stored type and bytes

struct WriteCase {
  const char* label;
  // Called with a key already open for writing; it must write the value named "v", the one the
  // loop looks up afterwards.
  std::function<bool(RegistryKey&)> write;
  uint32_t type;
  // The exact stored bytes, closing NULs included.
  String bytes;
};

// The result is taken from the registry itself and not through RegistryKey's read methods, because
// a reader and a writer with the same mistake would agree with each other. The number 0x01020304
// must be stored as the bytes 04 03 02 01.
TEST_F(RegistryKeyTest, WritesTypesAndByteLayouts) {
  const WriteCase cases[] = {
      {"sz carries its NUL", [](RegistryKey& k) { return k.WriteString("v", "abc"); }, kRegSz,
       Bytes("abc\0", 4)},
      {"empty sz is one NUL", [](RegistryKey& k) { return k.WriteString("v", ""); }, kRegSz,
       Bytes("\0", 1)},
      {"expand sz", [](RegistryKey& k) { return k.WriteString("v", "%X%", kRegWriteExpand); },
       kRegExpandSz, Bytes("%X%\0", 4)},
      {"binary is raw",
       [](RegistryKey& k) { return k.WriteString("v", Bytes("\x01\x00\x02", 3), kRegWriteBinary); },
       kRegBinary, Bytes("\x01\x00\x02", 3)},
      {"wide sz ends in a NUL unit",
       [](RegistryKey& k) { return k.WriteString("v", Bytes("A\0", 2), kRegWriteWideName); },
       kRegSz, Bytes("A\0\0\0", 4)},
      {"dword little-endian", [](RegistryKey& k) { return k.WriteNumber("v", 0x01020304); },
       kRegDword, Bytes("\x04\x03\x02\x01", 4)},
      {"number as binary", [](RegistryKey& k) { return k.WriteNumber("v", 7, kRegWriteBinary); },
       kRegBinary, Bytes("\x07\0\0\0", 4)},
      {"number as expand text",
       [](RegistryKey& k) { return k.WriteNumber("v", 12, kRegWriteExpand); }, kRegExpandSz,
       Bytes("12\0", 3)},
      {"bool", [](RegistryKey& k) { return k.WriteBool("v", true); }, kRegDword,
       Bytes("\x01\0\0\0", 4)},
      {"variant number",
       [](RegistryKey& k) { return k.WriteVariant("v", RegistryVariant(int32_t{-2})); }, kRegDword,
       Bytes("\xFE\xFF\xFF\xFF", 4)},
      {"variant text",
       [](RegistryKey& k) { return k.WriteVariant("v", RegistryVariant(String("t"))); }, kRegSz,
       Bytes("t\0", 2)},
      {"multi string",
       [](RegistryKey& k) {
         // Each item carries its own NUL and one more ends the list: 2 bytes for "a", 3 for "bc"
         // and 1 at the end make 6.
         return k.WriteMultiString("v", Array<String>{"a", "bc"});
       },
       kRegMultiSz, Bytes("a\0bc\0\0", 6)},
      {"multi string quoted",
       [](RegistryKey& k) {
         // The quotes are stored as part of the item: 5 characters, its NUL and the closing NUL
         // make 7 bytes.
         return k.WriteMultiString("v", Array<String>{"a b"}, kRegWriteQuoteItems);
       },
       kRegMultiSz, Bytes("\"a b\"\0\0", 7)},
      {"empty multi string", [](RegistryKey& k) { return k.WriteMultiString("v", {}); },
       kRegMultiSz, Bytes("\0", 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RegistryKey key(reg);
    // The first pass creates the key W and later passes reopen it, so "v" is overwritten even when
    // its type changes.
    key.Open(RegistryRoot::kCurrentUser, "W", 0, kRightsReadWrite);
    ASSERT_TRUE(c.write(key));
    uint32_t type = 0;
    String bytes;
    ASSERT_TRUE(reg.GetValue(RegistryRoot::kCurrentUser, "W", "v", &type, &bytes));
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(bytes, c.bytes);
  }
}

TEST_F(RegistryKeyTest, DeleteIfEmptyRemovesValuesAndSucceedsWhenMissing) {
  RegistryKey key(reg);
  key.Open(RegistryRoot::kCurrentUser, "W", 0, kRightsReadWrite);
  key.WriteString("s", "x");
  key.WriteNumber("n", 5);
  // With this flag an empty text, like the number 0 below, means that the value is to be removed,
  // not stored empty.
  EXPECT_TRUE(key.WriteString("s", "", kRegWriteDeleteIfEmpty));
  EXPECT_TRUE(key.WriteNumber("n", 0, kRegWriteDeleteIfEmpty));
  EXPECT_FALSE(key.ValueExists("s"));
  EXPECT_FALSE(key.ValueExists("n"));
  // Removing what was never there counts as success, as the wanted state is already reached.
  EXPECT_TRUE(key.WriteString("never", "", kRegWriteDeleteIfEmpty));
  // The flag acts on empty input only; 3 is stored as usual.
  EXPECT_TRUE(key.WriteNumber("n", 3, kRegWriteDeleteIfEmpty));
  EXPECT_EQ(key.ReadNumber("n"), 3);
  // Writes are denied while the key is already open, so the error comes from the write and not
  // from the open.
  reg.DenyWrites(RegistryRoot::kCurrentUser, "W");
  EXPECT_FALSE(key.WriteString("s2", "v"));
  EXPECT_EQ(key.last_error(), kErrorAccessDenied);
}

TEST_F(RegistryKeyTest, MultiStringsRoundTripAndForeignLayoutsAreAccepted) {
  RegistryKey key(reg);
  key.Open(RegistryRoot::kCurrentUser, "M", 0, kRightsReadWrite);
  // Every item is quoted, also "x", which has no blank. The reader removes the quotes only when
  // asked to, as the two reads below show.
  ASSERT_TRUE(key.WriteMultiString("q", Array<String>{"C:\\a b", "x"}, kRegWriteQuoteItems));
  Array<String> items;
  ASSERT_TRUE(key.ReadMultiString("q", &items, kRegReadUnquoteItems));
  EXPECT_EQ(items, (Array<String>{"C:\\a b", "x"}));
  ASSERT_TRUE(key.ReadMultiString("q", &items));
  EXPECT_EQ(items, (Array<String>{"\"C:\\a b\"", "\"x\""}));
  // Written by others without the final NUL, or without any.
  reg.SetValue(RegistryRoot::kCurrentUser, "M", "short", kRegMultiSz, Bytes("a\0b", 3));
  // The bytes are "a", NUL, "b" with nothing after them; the unfinished last item is still
  // returned. The list of the earlier reads is replaced, not added to.
  ASSERT_TRUE(key.ReadMultiString("short", &items));
  EXPECT_EQ(items, (Array<String>{"a", "b"}));
  // A value of another type is refused and not turned into a list with one item.
  reg.SetValue(RegistryRoot::kCurrentUser, "M", "d", kRegDword, Bytes("\1\0\0\0", 4));
  EXPECT_FALSE(key.ReadMultiString("d", &items));
}

// --- Queries and deletion

TEST_F(RegistryKeyTest, EmptinessAndEnumeration) {
  // Created with Sub2 first, but listed as sub1, Sub2: subkey names come sorted without regard to
  // case. Plain byte order would put the capital S first. Value names, further down, keep the
  // order in which they were written.
  reg.CreateKeyPath(RegistryRoot::kCurrentUser, "E\\Sub2");
  reg.CreateKeyPath(RegistryRoot::kCurrentUser, "E\\sub1");
  RegistryKey key(reg);
  key.Open(RegistryRoot::kCurrentUser, "E", kRegOpenExisting, kRightsRead);
  EXPECT_TRUE(key.HasSubkeys());
  EXPECT_FALSE(key.IsEmpty());
  EXPECT_EQ(key.SubkeyNames(), (Array<String>{"sub1", "Sub2"}));
  // Pushes sub1, so every check from here on concerns sub1 and no longer E.
  key.OpenSubkey("sub1", kRegOpenExisting, kRightsRead);
  EXPECT_TRUE(key.IsEmpty());
  reg.SetString(RegistryRoot::kCurrentUser, "E\\sub1", "b", "1");
  reg.SetString(RegistryRoot::kCurrentUser, "E\\sub1", "a", "1");
  // One value is enough to make a key not empty, while HasSubkeys looks at child keys alone.
  EXPECT_FALSE(key.IsEmpty());
  EXPECT_FALSE(key.HasSubkeys());
  EXPECT_EQ(key.ValueNames(), (Array<String>{"b", "a"}));
  EXPECT_EQ(key.DeleteValue("a"), kRegDeleted);
  EXPECT_EQ(key.DeleteValue("a"), kRegDeleteNotFound);
}

// The order of the rows matters: WithValue must survive the delete that accepts only empty keys
// before a later row removes it. With flags of 0 a whole tree goes, values and nested keys
// included. Locked stays because its child Inner cannot be deleted.
TEST_F(RegistryKeyTest, DeleteKeyResults) {
  reg.SetString(RegistryRoot::kCurrentUser, "D\\WithValue", "v", "1");
  reg.CreateKeyPath(RegistryRoot::kCurrentUser, "D\\WithChild\\Child");
  reg.CreateKeyPath(RegistryRoot::kCurrentUser, "D\\Empty");
  reg.CreateKeyPath(RegistryRoot::kCurrentUser, "D\\Tree\\A\\B\\C");
  reg.SetString(RegistryRoot::kCurrentUser, "D\\Tree\\A\\B", "v", "1");
  reg.CreateKeyPath(RegistryRoot::kCurrentUser, "D\\Tree\\Z");
  reg.CreateKeyPath(RegistryRoot::kCurrentUser, "D\\Locked\\Inner");
  reg.DenyWrites(RegistryRoot::kCurrentUser, "D\\Locked\\Inner");
  struct Case {
    const char* subkey;
    uint32_t flags;
    int result;
    // Tells a refused deletion from a finished one; for Missing it is false before and after.
    bool exists_after;
  };
  const Case cases[] = {
      {"WithValue", kRegDeleteOnlyIfEmpty, kRegDeleteNotEmpty, true},
      {"WithChild", kRegDeleteOnlyIfEmpty, kRegDeleteNotEmpty, true},
      {"Empty", kRegDeleteOnlyIfEmpty, kRegDeleted, false},
      {"Missing", 0, kRegDeleteNotFound, false},
      {"Missing", kRegDeleteOnlyIfEmpty, kRegDeleteNotFound, false},
      {"Tree", 0, kRegDeleted, false},
      {"WithValue", 0, kRegDeleted, false},
      {"Locked", 0, kRegDeleteError, true},
  };
  RegistryKey key(reg);
  // D stays open during all deletions, so the count of 1 at the end means that no deletion left a
  // handle of its own open.
  key.Open(RegistryRoot::kCurrentUser, "D", kRegOpenExisting, kRightsFull);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subkey);
    EXPECT_EQ(key.DeleteKey(c.subkey, c.flags), c.result);
    EXPECT_EQ(reg.KeyExists(RegistryRoot::kCurrentUser, String("D\\") + c.subkey), c.exists_after);
  }
  // Locked has already failed once in the table, but without kRegDeleteErrorBox nothing was shown.
  EXPECT_TRUE(reg.shown_errors().empty());
  EXPECT_EQ(key.DeleteKey("Locked", kRegDeleteErrorBox), kRegDeleteError);
  ASSERT_EQ(reg.shown_errors().size(), 1u);
  EXPECT_EQ(reg.shown_errors()[0].error, kErrorAccessDenied);
  EXPECT_EQ(reg.OpenHandleCount(), 1);
}

// A path without a root name is taken below the root passed in, while a root name in the path may
// be short or long. A missing parent gives kRegDeleteNotFound just like a missing last key, not
// kRegDeleteError.
TEST_F(RegistryKeyTest, DeleteKeyAtTakesRootNamesAndReportsMissingParents) {
  struct Case {
    const char* path;
    int result;
  };
  const Case cases[] = {
      {"Software\\Vendor\\App", kRegDeleted},                         // the given root
      {"\\HKCU\\Software\\Vendor\\Other", kRegDeleted},               // short name
      {"HKEY_CURRENT_USER\\Software\\Vendor\\Third\\", kRegDeleted},  // long name, trailing "\"
      {"Software\\NoParent\\App", kRegDeleteNotFound},
      {"Software\\Vendor\\NoLeaf", kRegDeleteNotFound},
  };
  // App has a child, so its row also shows that the deletion takes the tree below it.
  for (const char* k :
       {"Software\\Vendor\\App\\Deep", "Software\\Vendor\\Other", "Software\\Vendor\\Third"}) {
    reg.CreateKeyPath(RegistryRoot::kCurrentUser, k);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DeleteKeyAt(reg, RegistryRoot::kCurrentUser, c.path, 0, 0), c.result);
  }
  // Only the last key of the path is removed; the parent stays even after its children are gone.
  EXPECT_TRUE(reg.KeyExists(RegistryRoot::kCurrentUser, "Software\\Vendor"));
  EXPECT_FALSE(reg.KeyExists(RegistryRoot::kCurrentUser, "Software\\Vendor\\App"));
  EXPECT_FALSE(reg.KeyExists(RegistryRoot::kCurrentUser, "Software\\Vendor\\Third"));
  EXPECT_EQ(reg.OpenHandleCount(), 0);
}

// The leading backslash is optional here, and the root name must end at a backslash or at the end
// of the text: "HKU\\" is accepted with an empty rest, "HKUX\\A" is not.
TEST(RegistryRootNames, ParseRootNameAcceptsLongAndShortNames) {
  struct Case {
    const char* text;
    bool ok;
    RegistryRoot root;
    const char* rest;
  };
  const Case cases[] = {
      {"\\HKLM\\A\\B", true, RegistryRoot::kLocalMachine, "A\\B"},
      {"hkey_users\\S", true, RegistryRoot::kUsers, "S"},
      {"HKCC", true, RegistryRoot::kCurrentConfig, ""},
      {"HKU\\", true, RegistryRoot::kUsers, ""},
      {"HKUX\\A", false, RegistryRoot::kLocalMachine, ""},
      {"Software\\A", false, RegistryRoot::kLocalMachine, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    RegistryRoot root = RegistryRoot::kLocalMachine;
    String rest;
    ASSERT_EQ(ParseRootName(c.text, &root, &rest), c.ok);
    // For a text that is refused, root and rest are not compared, so the values in those rows are
    // only fillers.
    if (c.ok) {
      EXPECT_EQ(root, c.root);
      EXPECT_EQ(rest, c.rest);
    }
  }
}

// --- Security of created keys

TEST_F(RegistryKeyTest, CreatedKeysInheritUnlessTheProductKeyAsksForUserWrites) {
  RegistryKey key(reg);
  // Neither the old permissive default (no flag) nor 0x800 gives a special descriptor.
  key.Open(RegistryRoot::kLocalMachine, "Software\\Plain", 0, kRightsReadWrite);
  key.Open(RegistryRoot::kLocalMachine, "Software\\Default", kRegOpenDefaultSecurity,
           kRightsReadWrite);
  // Product does not exist yet either, so this open has to create both levels; the check below
  // looks at the last one.
  key.Open(RegistryRoot::kLocalMachine, "Software\\Product\\Sub", kRegOpenUsersMayWrite,
           kRightsReadWrite);
  EXPECT_EQ(reg.SecurityOf(RegistryRoot::kLocalMachine, "Software\\Plain"),
            KeySecurity::kInherited);
  EXPECT_EQ(reg.SecurityOf(RegistryRoot::kLocalMachine, "Software\\Default"),
            KeySecurity::kInherited);
  EXPECT_EQ(reg.SecurityOf(RegistryRoot::kLocalMachine, "Software\\Product\\Sub"),
            KeySecurity::kUsersMayWrite);
  // An existing shared key is never changed.
  EXPECT_EQ(reg.SecurityOf(RegistryRoot::kLocalMachine, "Software"), KeySecurity::kInherited);
}

// --- 32/64-bit views

TEST(RegistryViews, ThirtyTwoBitProcessOnWow64IsRedirectedUnlessItAsksForTheSixtyFourBitView) {
  MemoryRegistry reg(/*wow64=*/true);
  RegistryKey key(reg);
  // Without a view flag this open is redirected, and the key really lies below
  // Software\\Wow6432Node.
  key.Open(RegistryRoot::kLocalMachine, "Software\\Vendor", 0, kRightsReadWrite);
  key.WriteString("view", "32");
  // The same path with kViewKey64 reaches a different key. Both writes use the name "view", so if
  // the views were mixed up, "64" would overwrite "32".
  key.Open(RegistryRoot::kLocalMachine, "Software\\Vendor", kRegOpenNoPush,
           kRightsReadWrite | kViewKey64);
  key.WriteString("view", "64");
  // A subkey stays in the view of its parent.
  key.OpenSubkey("Child", 0, kRightsReadWrite);
  // Releases both the Child and the 64-bit Vendor before the stored values are checked and Vendor
  // is deleted.
  key.CloseAll();
  String bytes;
  // Looked up by the real place of the key, since GetValue on the registry takes no view.
  ASSERT_TRUE(reg.GetValue(RegistryRoot::kLocalMachine, "Software\\Wow6432Node\\Vendor", "view",
                           nullptr, &bytes));
  EXPECT_EQ(bytes, Bytes("32\0", 3));
  ASSERT_TRUE(
      reg.GetValue(RegistryRoot::kLocalMachine, "Software\\Vendor", "view", nullptr, &bytes));
  EXPECT_EQ(bytes, Bytes("64\0", 3));
  EXPECT_TRUE(reg.KeyExists(RegistryRoot::kLocalMachine, "Software\\Vendor\\Child"));
  // Deleting in the 64-bit view leaves the 32-bit key alone.
  EXPECT_EQ(DeleteKeyAt(reg, RegistryRoot::kLocalMachine, "Software\\Vendor", 0, kViewKey64),
            kRegDeleted);
  EXPECT_FALSE(reg.KeyExists(RegistryRoot::kLocalMachine, "Software\\Vendor"));
  EXPECT_TRUE(reg.KeyExists(RegistryRoot::kLocalMachine, "Software\\Wow6432Node\\Vendor"));
}

// --- Every user profile

class ProfilesTest : public ::testing::Test {
 protected:
  // ProfileList names three profiles, but only two get a key under HKEY_USERS. The third stands
  // for a user whose settings cannot be reached at the moment.
  void SetUp() override {
    const char* list = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
    for (const char* sid : {"S-1-5-18", "S-1-5-21-1", "S-1-5-21-2"}) {
      reg.CreateKeyPath(RegistryRoot::kLocalMachine, String(list) + "\\" + sid);
    }
    // S-1-5-21-2's hive is not loaded.
    reg.CreateKeyPath(RegistryRoot::kUsers, "S-1-5-18");
    reg.CreateKeyPath(RegistryRoot::kUsers, "S-1-5-21-1");
  }
  // Looks directly under HKEY_USERS, past the functions being tested, and does not create
  // anything.
  bool InProfile(const char* sid, const String& path) {
    return reg.KeyExists(RegistryRoot::kUsers, String(sid) + "\\" + path);
  }
  MemoryRegistry reg;
};

TEST_F(ProfilesTest, CreateWriteAndDeleteReachEveryLoadedProfile) {
  EXPECT_TRUE(CreateKeyInProfiles(reg, "Software\\Foo", 0));
  EXPECT_TRUE(InProfile("S-1-5-18", "Software\\Foo"));
  EXPECT_TRUE(InProfile("S-1-5-21-1", "Software\\Foo"));
  // A profile without a loaded hive is passed over: no key is made up for it, and the call above
  // still returned true.
  EXPECT_FALSE(reg.KeyExists(RegistryRoot::kUsers, "S-1-5-21-2"));

  // Opt does not exist yet; writing the value creates the key in each loaded profile.
  EXPECT_TRUE(WriteStringInProfiles(reg, "Software\\Foo\\Opt", "Name", "v", 0, 0));
  EXPECT_TRUE(WriteNumberInProfiles(reg, "Software\\Foo\\Opt", "N", 9, 0, 0));
  String bytes;
  ASSERT_TRUE(reg.GetValue(RegistryRoot::kUsers, "S-1-5-21-1\\Software\\Foo\\Opt", "Name", nullptr,
                           &bytes));
  EXPECT_EQ(bytes, Bytes("v\0", 2));

  // Without 0x4000 the emptied key stays; with it the key goes once nothing is left.
  EXPECT_TRUE(DeleteValueInProfiles(reg, "Software\\Foo\\Opt", "Name", 0, 0));
  EXPECT_TRUE(InProfile("S-1-5-18", "Software\\Foo\\Opt"));
  // N is the last value, so Opt is removed along with it. The cleanup stops there: Foo is then
  // empty too, but it stays.
  EXPECT_TRUE(DeleteValueInProfiles(reg, "Software\\Foo\\Opt", "N", kRegWriteDeleteEmptyKey, 0));
  EXPECT_FALSE(InProfile("S-1-5-18", "Software\\Foo\\Opt"));
  EXPECT_FALSE(InProfile("S-1-5-21-1", "Software\\Foo\\Opt"));
  EXPECT_TRUE(InProfile("S-1-5-18", "Software\\Foo"));

  EXPECT_TRUE(DeleteKeyInProfiles(reg, "Software\\Foo", 0, 0));
  EXPECT_FALSE(InProfile("S-1-5-18", "Software\\Foo"));
  EXPECT_EQ(reg.OpenHandleCount(), 0);
}

TEST_F(ProfilesTest, OneFailingProfileMakesTheResultFalseButTheOthersAreDone) {
  // Denying writes on the profile's own key also keeps Software\\Foo from being created below it.
  reg.DenyWrites(RegistryRoot::kUsers, "S-1-5-18");
  EXPECT_FALSE(WriteStringInProfiles(reg, "Software\\Foo", "x", "1", 0, 0));
  // S-1-5-18 comes first in the list of SetUp, so stopping at the first failure would leave this
  // profile without its key.
  EXPECT_TRUE(InProfile("S-1-5-21-1", "Software\\Foo"));
  EXPECT_FALSE(InProfile("S-1-5-18", "Software\\Foo"));
}

// The leading backslash is required, as for the prefixes of OpenPath. OpenPath itself refuses
// \\HKAU, so such a path has to be recognised before it is treated as a single key.
TEST(RegistryPaths, AllUsersPrefixIsRecognisedInAnyCase) {
  EXPECT_TRUE(IsAllUsersPath("\\HKAU\\Software\\X"));
  EXPECT_TRUE(IsAllUsersPath("\\hkau\\Software"));
  EXPECT_FALSE(IsAllUsersPath("\\HKLM\\Software"));
  EXPECT_FALSE(IsAllUsersPath("HKAU\\Software"));
}

}  // namespace
}  // namespace tess
