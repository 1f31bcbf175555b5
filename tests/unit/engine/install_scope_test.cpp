#include "engine/install_scope.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

TEST(InstallScope, DecidesPageRestartOrGoOn) {
  constexpr auto kAsk = InstallScope::kAsk;
  struct Case {
    InstallScope scope;
    bool all_users, current_user, automatic, administrator;
    ScopeStep step;
  } cases[] = {
      // A fixed scope ignores the switches.
      {InstallScope::kMachine, false, true, false, false, ScopeStep::kAsRead},
      {InstallScope::kUser, true, false, false, false, ScopeStep::kAsRead},
      // Asking: the page, unless unattended or told.
      {kAsk, false, false, false, false, ScopeStep::kAskUser},
      {kAsk, false, false, false, true, ScopeStep::kAskUser},
      {kAsk, false, false, true, false, ScopeStep::kAsRead},
      {kAsk, false, true, false, false, ScopeStep::kAsRead},
      // For everyone: elevated already, or started again elevated.
      {kAsk, true, false, false, true, ScopeStep::kAsRead},
      {kAsk, true, false, true, false, ScopeStep::kRestartElevated},
      {kAsk, true, false, false, false, ScopeStep::kRestartElevated},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecideScopeStep(c.scope, c.all_users, c.current_user, c.automatic, c.administrator),
              c.step)
        << static_cast<int>(c.scope) << c.all_users << c.current_user << c.automatic
        << c.administrator;
  }
}

TEST(InstallScope, RestartKeepsTheCommandLineAndAddsAllUsersOnce) {
  EXPECT_EQ(ElevatedRestartParameters(""), "/allusers");
  EXPECT_EQ(ElevatedRestartParameters(" /d:\"C:\\A B\" /n:X "), "/d:\"C:\\A B\" /n:X /allusers");
  EXPECT_EQ(ElevatedRestartParameters("/AllUsers /a"), "/AllUsers /a");
}

}  // namespace
}  // namespace tess
