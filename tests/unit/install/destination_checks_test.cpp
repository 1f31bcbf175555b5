/*
 * Checks the tests a destination folder must pass before anything is installed there.
 * CheckDestination judges the path, the facts about its drive and the rules, and its refusal is
 * turned into the text for the user, so the table verifies both from one row. Separate tests cover
 * the comparison of needed with free space and, on a scratch drive, the creation and write test of
 * the folder itself.
 */
#include "install/destination_checks.h"

#include <gtest/gtest.h>

#include "tests/unit/install/install_test_support.h"

namespace tess::testing {
namespace {

// A drive that gives no reason for refusal, so each variant below changes just the fact its rows
// are about.
DriveFacts Fixed() {
  DriveFacts d;
  d.present = true;
  d.kinds = kDriveFixed;
  d.free_bytes = 1 << 30;
  d.cluster_size = 4096;
  return d;
}

// Where several refusals could apply, the first check wins: "Q:\" on an absent drive is reported
// as missing, not as a root. The Program Files comparison ignores case and a closing backslash but
// lets subfolders through.
TEST(DestinationChecks, RefusesInOrderWithItsMessage) {
  using Refusal = DestinationRefusal;
  // The defaults describe a drive that is not present. Rows with a UNC path pass the same defaults
  // and are not refused as missing, since such a path has no drive letter.
  DriveFacts absent;
  DriveFacts remote = Fixed();
  remote.kinds = kDriveRemote;
  DriveFacts read_only = Fixed();
  read_only.read_only = true;
  DriveFacts removable = Fixed();
  removable.kinds = kDriveRemovableMedia | kDriveCdRom;
  struct Case {
    const char* directory;
    DriveFacts drive;
    bool refuse_network;
    bool refuse_removable;
    Refusal refusal;
    const char* text;
  } cases[] = {
      {"C:\\Programs\\Acme", Fixed(), true, true, Refusal::kNone, ""},
      {"\\\\server\\share\\Acme", DriveFacts(), false, false, Refusal::kNone, ""},
      {"C:\\a*b", Fixed(), false, false, Refusal::kInvalidName, "Not a folder:\r\n\r\nC:\\a*b"},
      {"C:\\a\\\\b", Fixed(), false, false, Refusal::kInvalidName,
       "Not a folder:\r\n\r\nC:\\a\\\\b"},
      {"Programs\\Acme", Fixed(), false, false, Refusal::kInvalidName,
       "Not a folder:\r\n\r\nPrograms\\Acme"},
      {"C:Acme", Fixed(), false, false, Refusal::kInvalidName, "Not a folder:\r\n\r\nC:Acme"},
      {"1:\\x", Fixed(), false, false, Refusal::kInvalidName, "Not a folder:\r\n\r\n1:\\x"},
      {"q:\\Acme", absent, false, false, Refusal::kMissingDrive, "No drive Q:"},
      {"\\\\server\\share\\Acme", DriveFacts(), true, false, Refusal::kNetwork, "No network"},
      {"N:\\Acme", remote, true, false, Refusal::kNetwork, "No network"},
      {"N:\\Acme", remote, false, false, Refusal::kNone, ""},
      {"C:\\", Fixed(), false, false, Refusal::kDriveRoot, "No root"},
      {"\\\\a", DriveFacts(), false, false, Refusal::kDriveRoot, "No root"},
      {"C:\\a", Fixed(), false, false, Refusal::kNone, ""},
      {"c:\\program files (x86)\\", Fixed(), false, false, Refusal::kProgramFiles,
       "Not C:\\Program Files (x86) itself"},
      {"C:\\Program Files (x86)\\Acme", Fixed(), false, false, Refusal::kNone, ""},
      // A read-only volume is refused whether or not removable media are.
      {"E:\\Acme", read_only, false, false, Refusal::kUnwritableDrive, "E: is read-only"},
      {"E:\\Acme", removable, false, true, Refusal::kUnwritableDrive, "E: is read-only"},
      {"E:\\Acme", removable, false, false, Refusal::kNone, ""},
      // Drive checks come before the root check.
      {"Q:\\", absent, false, false, Refusal::kMissingDrive, "No drive Q:"},
  };
  DestinationRules rules;
  rules.program_files = "C:\\Program Files (x86)";
  // The placeholders show what the text code fills in: the drive letter in upper case, so
  // "q:\Acme" gives "No drive Q:", and the folder as the rules spell it rather than as it was
  // typed. An unexpected number yields "?" and fails the comparison.
  const MessageLookup message = [](int number) -> String {
    switch (number) {
      case 14:
        return "Not a folder:";
      case 16:
        return "No drive %c:";
      case 17:
        return "No root";
      case 18:
        return "Not %s itself";
      case 66:
        return "No network";
      case 96:
        return "%c: is read-only";
      default:
        return "?";
    }
  };
  for (const Case& c : cases) {
    rules.refuse_network = c.refuse_network;
    rules.refuse_removable = c.refuse_removable;
    const Refusal refusal = CheckDestination(c.directory, c.drive, rules);
    EXPECT_EQ(refusal, c.refusal) << c.directory;
    EXPECT_EQ(DestinationRefusalText(refusal, c.directory, rules, message), c.text) << c.directory;
  }
}

// Needing exactly the free bytes is still enough: 1000 of 1000 fits and 1001 does not. An unknown
// amount counts as too little, even for a single byte.
TEST(DestinationChecks, SpaceIsShortOnlyBeyondTheFreeBytes) {
  DriveFacts d = Fixed();
  d.free_bytes = 1000;
  EXPECT_FALSE(NotEnoughSpace(1000, d));
  EXPECT_TRUE(NotEnoughSpace(1001, d));
  d.free_bytes = -1;  // unknown
  EXPECT_TRUE(NotEnoughSpace(1, d));
}

#if TESS_HAVE_SCRATCH_DRIVE
TEST(DestinationChecks, FolderIsMadeReadyOrSaysWhyNot) {
  ScratchDrive drive;
  uint32_t error = 0;
  // A new tree is created and the write test leaves nothing behind.
  EXPECT_EQ(MakeFolderReady(drive.fs(), "C:\\New\\Tree", &error), FolderReadiness::kReady);
  EXPECT_TRUE(drive.Exists("C:\\New\\Tree"));
  EXPECT_TRUE(std::filesystem::is_empty(drive.Native("C:\\New\\Tree")));
  // A file where a folder of the path should be: the tree cannot be made.
  drive.Write("C:\\file.txt", "x");
  // The parent exists but is a file, so no folder can be made below it, and the caller must get a
  // nonzero error code along with the result.
  EXPECT_EQ(MakeFolderReady(drive.fs(), "C:\\file.txt\\Sub", &error),
            FolderReadiness::kCannotCreate);
  EXPECT_NE(error, 0u);
}
#endif

}  // namespace
}  // namespace tess::testing
