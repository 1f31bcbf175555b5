#include "install/error_report.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

TEST(ErrorReportTest, FailureEntriesAccumulateAsPlainText) {
  ErrorReport report;
  EXPECT_TRUE(report.empty());
  // A description or path holding "%s" must come out as it stands.
  report.AddFailure("Cannot write %s:", "C:\\App\\100%s.dll", "Access is denied.");
  report.Append("Failed to register 'x' for deletion: Busy\r\n");
  report.AddFailure("Cannot write:", "C:\\b", "");
  EXPECT_EQ(report.text(),
            "Cannot write %s: C:\\App\\100%s.dll\r\nAccess is denied.\r\n\r\n"
            "Failed to register 'x' for deletion: Busy\r\n"
            "Cannot write: C:\\b\r\n\r\n\r\n");
}

}  // namespace
}  // namespace tess
