/*
 * Checks how an installation directory is added to the machine's Path value and taken out again.
 * EditPathValue works on the text alone and gives no value when nothing has to change. EditPath
 * applies it to the registry, here one in memory, where type and bytes must survive. Both are
 * tested for adding twice and for removal restoring the former value.
 */
#include "install/path_edit.h"

#include <gtest/gtest.h>

#include "system/memory_registry.h"

namespace tess {
namespace {

// Entries count only as a whole, so "C:\App\bin" and "XC:\App" are not "C:\App". A final semicolon
// stays final: "C:\Win;" becomes "C:\Win;C:\App;". Removal takes the entry with one semicolon, so
// empty entries around it remain. Adding to an empty value changes nothing.
TEST(EditPathValue, AddsOnceAndRemovesExactlyTheEntry) {
  struct Case {
    const char16_t* value;
    bool add;
    const char16_t* result;  // nullptr: unchanged
  } cases[] = {
      {u"C:\\Win;C:\\Win\\System32", true, u"C:\\Win;C:\\Win\\System32;C:\\App"},
      {u"C:\\Win;", true, u"C:\\Win;C:\\App;"},
      {u"C:\\Win;c:\\app;D:\\x", true, nullptr},  // already there, letter case aside
      {u"C:\\Win;C:\\App", true, nullptr},
      {u"C:\\Win;C:\\App\\bin", true, u"C:\\Win;C:\\App\\bin;C:\\App"},
      {u"", true, nullptr},
      {u"C:\\Win;C:\\App;D:\\x", false, u"C:\\Win;D:\\x"},
      {u"C:\\App;D:\\x", false, u"D:\\x"},
      {u"C:\\Win;C:\\App", false, u"C:\\Win"},
      {u"C:\\Win;C:\\App;", false, u"C:\\Win;"},
      {u"C:\\App", false, u""},
      {u"C:\\Win;C:\\App\\bin;XC:\\App", false, nullptr},  // no entry is the directory
      {u"C:\\Win;;C:\\App;;D:\\x", false, u"C:\\Win;;;D:\\x"},
  };
  for (const Case& c : cases) {
    std::optional<std::u16string> edited = EditPathValue(c.value, u"C:\\App", c.add);
    // An empty optional means "leave the value alone", which differs from an empty text: removing
    // the sole entry gives u"".
    if (c.result == nullptr) {
      EXPECT_FALSE(edited.has_value()) << c.add;
    } else {
      ASSERT_TRUE(edited.has_value());
      EXPECT_EQ(*edited, std::u16string(c.result));
    }
  }
}

TEST(EditPathValue, AddThenRemoveGivesTheValueBack) {
  // The values cover a final semicolon, a single entry, and an empty entry beside a variable,
  // where a careless removal would lose or leave a separator.
  for (const char16_t* value : {u"A;B", u"A;B;", u"A", u"%SystemRoot%;;B"}) {
    std::optional<std::u16string> added = EditPathValue(value, u"C:\\App", true);
    ASSERT_TRUE(added.has_value());
    EXPECT_FALSE(EditPathValue(*added, u"C:\\App", true).has_value());  // a second install
    std::optional<std::u16string> removed = EditPathValue(*added, u"C:\\App", false);
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(*removed, std::u16string(value));
  }
}

// Gives the bytes of a registry string: each character with a zero byte after it, low byte first,
// then a two-byte terminator. "A" becomes 41 00 00 00. Only ASCII input comes out right.
String Utf16(const char* ascii) {
  String bytes;
  for (const char* p = ascii; *p; ++p) {
    bytes.Append(*p);
    bytes.Append('\0');
  }
  bytes.Append('\0');
  bytes.Append('\0');
  return bytes;
}

TEST(EditPath, MachinePathKeepsItsTypeAndBytes) {
  // Both string types are tried, because a Path whose type turned from expandable to plain would
  // no longer have %SystemRoot% resolved.
  for (uint32_t type : {kRegExpandSz, kRegSz}) {
    MemoryRegistry reg;
    const String before = Utf16("%SystemRoot%\\system32;%SystemRoot%");
    reg.SetValue(RegistryRoot::kLocalMachine, kEnvironmentKey, "Path", type, before);
    EXPECT_EQ(EditPath(reg, "C:\\Program Files\\Acme", true), "");
    // The repeated call also returns an empty text, and the bytes below show the directory only
    // once.
    EXPECT_EQ(EditPath(reg, "C:\\Program Files\\Acme", true), "");
    uint32_t stored_type = 0;
    String bytes;
    ASSERT_TRUE(
        reg.GetValue(RegistryRoot::kLocalMachine, kEnvironmentKey, "Path", &stored_type, &bytes));
    EXPECT_EQ(stored_type, type);
    EXPECT_EQ(bytes, Utf16("%SystemRoot%\\system32;%SystemRoot%;C:\\Program Files\\Acme"));
    EditPath(reg, "C:\\Program Files\\Acme", false);
    ASSERT_TRUE(
        reg.GetValue(RegistryRoot::kLocalMachine, kEnvironmentKey, "Path", &stored_type, &bytes));
    EXPECT_EQ(stored_type, type);
    EXPECT_EQ(bytes, before);
  }
}

}  // namespace
}  // namespace tess
