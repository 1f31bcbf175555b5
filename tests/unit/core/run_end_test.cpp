/*
 * Holds the table that maps each way a run can end to its process exit code, for the classic and
 * the conventional set.
 */
#include "core/run_end.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

struct EndCase {
  RunEnd end;
  int classic_install, classic_uninstall, conventional;
};

// The codes are a contract with callers: they never change.
TEST(RunEndTest, EveryEndHasItsCodeInBothSets) {
  const EndCase cases[] = {
      {RunEnd::kSuccess, 1, 0, 0},      {RunEnd::kRestartNeeded, 1, 0, 3010},
      {RunEnd::kCancelled, 1, 1, 1602}, {RunEnd::kFailed, 1, 0, 1603},
      {RunEnd::kFatal, 1, 1, 1603},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.end));
    EXPECT_EQ(ExitCodeFor(c.end, false, false), c.classic_install);
    EXPECT_EQ(ExitCodeFor(c.end, true, false), c.classic_uninstall);
    EXPECT_EQ(ExitCodeFor(c.end, false, true), c.conventional);
    // Only the classic set distinguishes uninstalling from installing; the conventional code must
    // be the same for both.
    EXPECT_EQ(ExitCodeFor(c.end, true, true), c.conventional);
  }
}

}  // namespace
}  // namespace tess
