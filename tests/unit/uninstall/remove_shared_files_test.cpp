/*
 * Runs the release of shared files against a scratch drive and a test registry, comparing counts
 * and files before and after. The first test releases a list of six entries that differ in marker
 * and count; the second counts a path the way an installation does and then releases it. Both put
 * the list into the key facts before Install, then Load the removal before RemoveSharedFiles works
 * on it.
 */
#include <gtest/gtest.h>

#include "install/components.h"
#include "tests/unit/uninstall/removal_fixture.h"

namespace tess::testing {
namespace {

#if defined(TESS_HAVE_SCRATCH_DRIVE)

using SharedFilesRemovalTest = InstalledProduct;

constexpr char kCounts[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

TEST_F(SharedFilesRemovalTest, CountsGoDownAndUnusedFilesGoWithTheirRegistration) {
  // Count and file are judged separately. A count of 3 drops to 2 and the file stays; a count of 1
  // loses its value and the file goes, unless the marker, here a trailing space, keeps it. An
  // entry without a count keeps its file.
  struct Entry {
    const char* listed;  // with its marker
    const char* path;
    int count;  // -1: no count value
    int count_after;
    bool file_after;
  } entries[] = {
      {"C:\\S\\com.dll^", "C:\\S\\com.dll", 1, -1, false},
      {"C:\\S\\types.tlb\xA9", "C:\\S\\types.tlb", 1, -1, false},
      {"C:\\S\\busy.dll^", "C:\\S\\busy.dll", 3, 2, true},  // other products use it
      {"C:\\S\\uncounted.dll", "C:\\S\\uncounted.dll", -1, -1, true},
      {"C:\\S\\kept.dll ", "C:\\S\\kept.dll", 1, -1, true},   // never deleted
      {"C:\\S\\spent.dll", "C:\\S\\spent.dll", 0, 0, false},  // a count already spent stays
  };
  drive.MakeFolder("C:\\S");
  String list;
  for (const Entry& e : entries) {
    if (!list.empty()) list.Append(';');
    // The quotes keep a trailing marker, even a space, inside its entry.
    list.Append(String("\"") + e.listed + "\"");
    drive.Write(e.path, "shared");
    if (e.count >= 0) {
      registry.SetDword(RegistryRoot::kLocalMachine, kCounts, e.path,
                        static_cast<uint32_t>(e.count));
    }
  }
  key_facts.shared_files = list;
  Install({});
  Removal removal(drive.fs(), registry, facts, ui, system);
  ASSERT_TRUE(Load(removal).ok);

  RemoveSharedFiles(removal);
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.path);
    String bytes;
    const bool counted =
        registry.GetValue(RegistryRoot::kLocalMachine, kCounts, e.path, nullptr, &bytes);
    // A missing value reads as -1, so a removed count stays distinct from a count of 0.
    EXPECT_EQ(counted ? static_cast<int>(bytes.ReadU32(0)) : -1, e.count_after);
    EXPECT_EQ(drive.Exists(e.path), e.file_after);
  }
  // Only the servers and libraries no longer used are unregistered.
  EXPECT_EQ(system.unregistered,
            (std::vector<String>{"com C:\\S\\com.dll", "tlb C:\\S\\types.tlb"}));
  EXPECT_TRUE(removal.report.empty());
  EXPECT_TRUE(removal.key.ReadString("SharedFiles").empty());
}

TEST_F(SharedFilesRemovalTest, AUtf8PathIsReleasedUnderTheNameItWasCountedBy) {
  // The installation counts the path through the wide registry functions ...
  ErrorReport errors;
  ComponentJob job(registry, SystemComponents(), errors);
  String list;
  CountSharedFiles(job, {"|C:\\S\\caf\xC3\xA9.dll"}, list);
  ASSERT_EQ(list, "\"|C:\\S\\caf\xC3\xA9.dll\"");
  const SharedCountName name = SharedFileCountName("|C:\\S\\caf\xC3\xA9.dll");
  ASSERT_TRUE(name.wide);
  String bytes;
  ASSERT_TRUE(registry.GetValue(RegistryRoot::kLocalMachine, kCounts, name.name, nullptr, &bytes));
  EXPECT_EQ(bytes.ReadU32(0), 1u);
  // Thirteen UTF-16LE characters make 26 bytes, without the leading bar. The length is explicit
  // because the zero bytes would otherwise end the literal.
  EXPECT_EQ(name.name, String("C\0:\0\\\0S\0\\\0c\0a\0f\0\xE9\0.\0d\0l\0l\0", 26));

  // ... and the removal finds the count there and takes it away.
  key_facts.shared_files = list;
  Install({});
  Removal removal(drive.fs(), registry, facts, ui, system);
  ASSERT_TRUE(Load(removal).ok);
  RemoveSharedFiles(removal);
  EXPECT_FALSE(registry.GetValue(RegistryRoot::kLocalMachine, kCounts, name.name, nullptr, &bytes));
}

#endif

}  // namespace
}  // namespace tess::testing
