#include "core/system_error.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

TEST(SystemErrorTextTest, FixedTextsAndTrimmedSystemTexts) {
  EXPECT_EQ(SystemErrorText(0), "");
  EXPECT_EQ(SystemErrorText(86), "Incorrect password.");
  EXPECT_EQ(SystemErrorText(1124), "Unknown");
  // The system's text for a missing file, without the line break it ends with.
  String missing = SystemErrorText(2);
  EXPECT_FALSE(missing.empty());
  EXPECT_FALSE(missing.EndsWith('\n'));
  EXPECT_FALSE(missing.EndsWith('\r'));
  EXPECT_FALSE(missing.EndsWith(' '));
  EXPECT_NE(missing.Find("file", 0, kFindIgnoreCase), -1);
  EXPECT_EQ(SystemErrorText(0x7FFFFF00u), "");  // no such message
}

}  // namespace
}  // namespace tess
