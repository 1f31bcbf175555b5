/*
 * Compares descriptor texts, generated names and restore point messages with exact results, then
 * starts and commits a real restore point. The last test passes with or without System Restore,
 * because it follows what StartRestorePoint returns. A commit succeeds once after a successful
 * start and fails otherwise.
 */
#include "system/security.h"

#include <gtest/gtest.h>

#include <string>

#include "system/private_folder.h"
#include "system/restore_point.h"

namespace tess {
namespace {

TEST(PrivateFolder, OnlyTheUserTheAdministratorsAndTheSystemAndNothingInherited) {
  EXPECT_EQ(PrivateFolderSecurity("S-1-5-21-9"),
            "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;S-1-5-21-9)");
  const String a = UnpredictableName("tb"), b = UnpredictableName("tb");
  // The prefix "tb" is followed by 16 generated characters.
  EXPECT_EQ(a.length(), 18);
  EXPECT_NE(a, b);
}

TEST(RestorePoint, DescriptionIsCutTo255Units) {
  EXPECT_EQ(RestorePointDescription("App 1.0"), u"App 1.0");
  EXPECT_EQ(RestorePointDescription(String(std::string(300, 'x'))).size(), 255u);
  // The leading bar is dropped, and three UTF-8 bytes become one UTF-16 unit.
  EXPECT_EQ(RestorePointDescription("|\xE6\x97\xA5"), u"\u65E5");
  EXPECT_EQ(RestorePointFailureText(1058, "x"), "System Restore is turned off.");
  EXPECT_EQ(RestorePointFailureText(5, "Access denied."), "Failed, code 5: Access denied.");
}

TEST(RestorePoint, NothingToCommitWithoutAStartedPoint) {
  EXPECT_FALSE(CommitRestorePoint());
  String error;
  if (!StartRestorePoint("Tessellon test", &error)) {
    // No System Restore here (Wine's is a stub): the reason is a text, and there is
    // nothing to commit.
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(CommitRestorePoint());
  } else {
    EXPECT_TRUE(CommitRestorePoint());
    EXPECT_FALSE(CommitRestorePoint());
  }
}

}  // namespace
}  // namespace tess
