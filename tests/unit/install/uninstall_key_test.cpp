/*
 * Checks how facts about a product become uninstall values, how these are written to a registry
 * and read back, and how an icon file is split into resources. The first test looks only at the
 * composed list of writes. The second runs as a sequence: its lookups need the first write to have
 * succeeded, and writes are denied last because that blocks the key for the rest of the test.
 */
#include "install/uninstall_key.h"

#include <gtest/gtest.h>

#include "install/product_registration.h"
#include "install/uninstaller_file.h"
#include "system/memory_registry.h"

namespace tess::testing {
namespace {

// Gives the first write with that name, or null if there is none. The pointer refers into the
// caller's vector, which must outlive it.
const UninstallValueWrite* Find(const Vector<UninstallValueWrite>& writes, const char* name) {
  for (const UninstallValueWrite& w : writes) {
    if (w.name == name) return &w;
  }
  return nullptr;
}

using Kind = UninstallValueWrite::Kind;

TEST(UninstallKey, ValuesFollowTheirRules) {
  struct Case {
    const char* name;
    std::function<void(UninstallKeyFacts&)> set;
    const char* value;
    Kind kind;
    const char* text;
    uint32_t number;
  };
  // The sizes straddle one whole KiB: 1023 bytes give a delete, 1024 give the number 1. The colour
  // 0x0A0B0C is expected as 0C0B0A, lowest byte first, and flags with all 64 bits set as the
  // signed text -1.
  const Case cases[] = {
      {"version 2", [](UninstallKeyFacts& f) { f.display_version = "2"; }, "VersionMajor",
       Kind::kDelete, "", 0},
      {"version 1.5b", [](UninstallKeyFacts& f) { f.display_version = "1.5b"; }, "VersionMinor",
       Kind::kNumber, "", 5},
      {"version .7", [](UninstallKeyFacts& f) { f.display_version = ".7"; }, "VersionMajor",
       Kind::kNumber, "", 0},
      {"1023 bytes", [](UninstallKeyFacts& f) { f.required_space = 1023; }, "EstimatedSize",
       Kind::kDelete, "", 0},
      {"1024 bytes", [](UninstallKeyFacts& f) { f.required_space = 1024; }, "EstimatedSize",
       Kind::kNumber, "", 1},
      {"no publisher", [](UninstallKeyFacts&) {}, "Publisher", Kind::kDelete, "", 0},
      {"one colour", [](UninstallKeyFacts& f) { f.window.bottom_color = f.window.top_color; },
       "BottomColor", Kind::kDelete, "", 0},
      {"two colours", [](UninstallKeyFacts& f) { f.window.bottom_color = 5; }, "MonoColor",
       Kind::kNumber, "", 0},
      {"size", [](UninstallKeyFacts& f) { f.window.title_size = 1.1; }, "TitleSize", Kind::kText,
       "1.1", 0},
      {"copyright colour", [](UninstallKeyFacts& f) { f.window.copyright_color = 0x0A0B0C; },
       "CopyrightColor", Kind::kText, "0C0B0A", 0},
      {"negative flags", [](UninstallKeyFacts& f) { f.product_flags = ~uint64_t{0}; },
       "ProductFlags", Kind::kText, "-1", 0},
      {"quiet command", [](UninstallKeyFacts&) {}, "QuietUninstallString", Kind::kText,
       "\"C:\\App\\un.exe\" /a /u:\"App\"", 0},
      {"list icon", [](UninstallKeyFacts&) {}, "DisplayIcon", Kind::kText, "C:\\App\\un.exe", 0},
      {"no change", [](UninstallKeyFacts&) {}, "NoModify", Kind::kNumber, "", 1},
      {"no repair", [](UninstallKeyFacts&) {}, "NoRepair", Kind::kNumber, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UninstallKeyFacts facts;
    facts.product_name = "App";
    facts.uninstaller_path = "C:\\App\\un.exe";
    // Runs on facts built anew for each case, after the shared defaults, so a case can override
    // them without affecting the next.
    c.set(facts);
    const Vector<UninstallValueWrite> writes = ComposeUninstallKey(facts);
    const UninstallValueWrite* w = Find(writes, c.value);
    // A version without a dot must produce no VersionMajor write at all. The other kDelete rows
    // need an explicit delete entry in the list, so they go on to the checks below.
    if (c.kind == Kind::kDelete && std::string(c.value) == "VersionMajor") {
      EXPECT_EQ(w, nullptr);
      continue;
    }
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->kind, c.kind);
    if (c.kind == Kind::kText) {
      EXPECT_EQ(w->text, c.text);
    }
    if (c.kind == Kind::kNumber) {
      EXPECT_EQ(w->number, c.number);
    }
  }
  EXPECT_EQ(InstallDateText(2026, 3, 7), "20260307");
}

TEST(UninstallKey, WrittenKeyIsReadBackAndRegistered) {
  MemoryRegistry registry;
  UninstallKeyFacts facts;
  facts.product_name = "App";
  facts.display_name = "The App";
  facts.uninstaller_path = "C:\\App\\un.exe";
  facts.install_dir = "C:\\App";
  facts.install_date = "20260307";
  facts.install_dir_created = true;
  Array<UninstallData> extra;
  // The part before the last backslash becomes a subkey, so this value is looked up below as Name
  // under App\Sub\Key.
  extra.Add({"Sub\\Key\\Name", 1, "text"});
  extra.Add({"Number", 4, "42"});
  extra.Add({"Gone", 1, ""});
  // The package names the list's icon and offers Repair: its values win over the
  // defaults written before them.
  extra.Add({"DisplayIcon", 1, "C:\\App\\main.exe,0"});
  // A numeric zero leaves no value behind: the lookup of NoRepair below must fail, not return 0.
  extra.Add({"NoRepair", 4, "0"});
  String report;
  ASSERT_TRUE(WriteUninstallKey(registry, facts, extra, &report));
  EXPECT_TRUE(report.empty());
  const String key = String(kUninstallKeyPath) + "\\App";
  uint32_t type = 0;
  String bytes;
  EXPECT_TRUE(registry.GetValue(RegistryRoot::kLocalMachine, key, "DisplayIcon", &type, &bytes));
  // Text is stored with a terminating zero byte, which is cut off before comparing.
  EXPECT_EQ(bytes.Left(bytes.length() - 1), "C:\\App\\main.exe,0");
  EXPECT_TRUE(registry.GetValue(RegistryRoot::kLocalMachine, key, "NoModify", &type, &bytes));
  // The number 1 as four little-endian bytes; the explicit length keeps the embedded zeros in the
  // expected string.
  EXPECT_EQ(bytes, String("\x01\0\0\0", 4));
  EXPECT_FALSE(registry.GetValue(RegistryRoot::kLocalMachine, key, "NoRepair", &type, &bytes));
  EXPECT_TRUE(
      registry.GetValue(RegistryRoot::kLocalMachine, key + "\\Sub\\Key", "Name", &type, &bytes));
  EXPECT_TRUE(registry.GetValue(RegistryRoot::kLocalMachine, key, "Number", &type, &bytes));
  EXPECT_EQ(type, static_cast<uint32_t>(kRegDword));
  EXPECT_FALSE(registry.GetValue(RegistryRoot::kLocalMachine, key, "Gone", &type, &bytes));
  ProductRegistration found = IsProductRegistered("App", registry);
  EXPECT_TRUE(found.registered);
  EXPECT_EQ(found.install_location, "C:\\App");
  // A reinstallation into the directory the first installation made keeps the mark.
  EXPECT_TRUE(EarlierInstallationCreatedDir(registry, "App", "c:\\app\\"));
  EXPECT_FALSE(EarlierInstallationCreatedDir(registry, "App", "C:\\Other"));

  registry.DenyWrites(RegistryRoot::kLocalMachine, kUninstallKeyPath);
  facts.product_name = "Denied";
  EXPECT_FALSE(WriteUninstallKey(registry, facts, {}, &report));
  EXPECT_TRUE(report.EndsWith(
      "Unable to save the uninstall information to the registry.  Uninstall will not work "
      "properly.\r\n\r\n"));
}

TEST(UninstallerIcon, IconFilesAreSplitIntoResources) {
  // Two images of 4 and 2 bytes after a header of 6 + 2 * 16 bytes.
  String ico("\0\0\1\0\2\0", 6);
  // Appends one 16-byte directory entry: width, seven fixed bytes, then size and offset as four
  // bytes each.
  auto entry = [&ico](uint8_t width, uint32_t size, uint32_t offset) {
    ico.Append(static_cast<char>(width));
    ico.Append(String("\0\0\0\1\0\x20\0", 7));
    ico.Append(String(reinterpret_cast<const char*>(&size), 4));
    ico.Append(String(reinterpret_cast<const char*>(&offset), 4));
  };
  // The first image starts right after the 38-byte header, the second at 38 + 4 = 42.
  entry(16, 4, 38);
  entry(32, 2, 42);
  ico.Append("abcdxy");
  IconResources icons;
  ASSERT_TRUE(ParseIconFile(ico, &icons));
  ASSERT_EQ(icons.images.size(), 2);
  EXPECT_EQ(icons.images[0], "abcd");
  EXPECT_EQ(icons.images[1], "xy");
  // A group entry takes 14 bytes, not 16, because a two-byte resource id at offset 12 replaces the
  // four-byte file offset.
  ASSERT_EQ(icons.group.length(), 6 + 2 * 14);
  EXPECT_EQ(icons.group.ByteAt(6), 16);
  EXPECT_EQ(icons.group.ByteAt(6 + 12), 1);       // resource id 1
  EXPECT_EQ(icons.group.ByteAt(6 + 14 + 12), 2);  // resource id 2

  // One byte less and the second image, which ends at 42 + 2 = 44, runs past the end.
  String truncated = ico.Left(ico.length() - 1);
  EXPECT_FALSE(ParseIconFile(truncated, &icons));
  String wrong_type = ico;
  wrong_type.Splice(2, 1, "\3", 1);
  EXPECT_FALSE(ParseIconFile(wrong_type, &icons));
  EXPECT_FALSE(ParseIconFile(String("\0\0\1\0", 4), &icons));
}

}  // namespace
}  // namespace tess::testing
