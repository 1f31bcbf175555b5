/*
 * Covers the decisions made at the end of an installation: which address is notified, whether to
 * restart, and what is started on exit. The functions take plain facts and return a plan, so the
 * tests compare results without sending, restarting or launching anything.
 */
#include "install/completion.h"

#include <gtest/gtest.h>

#include "package/setup_data.h"

namespace tess {
namespace {

TEST(Completion, NotificationAddressFollowsTheKindOfInstallationOnly) {
  // NotifyUrlUpgrade is left unset on purpose, while its three neighbours are filled to reveal a
  // fallback to one of them.
  SetupData setup;
  setup.NotifyUrlNew = "http://127.0.0.1/new";
  setup.NotifyUrlReinstall = "http://127.0.0.1/re";
  setup.NotifyUrlDowngrade = "http://127.0.0.1/down";
  EXPECT_EQ(NotificationAddressFor(setup, InstallKind::kNew), "http://127.0.0.1/new");
  EXPECT_EQ(NotificationAddressFor(setup, InstallKind::kReinstall), "http://127.0.0.1/re");
  EXPECT_EQ(NotificationAddressFor(setup, InstallKind::kDowngrade), "http://127.0.0.1/down");
  // An upgrade without its own address sends nothing, whatever the others hold.
  EXPECT_EQ(NotificationAddressFor(setup, InstallKind::kUpgrade), "");
}

TEST(Completion, RestartIsAskedForExceptInAutomaticModeWithoutTheQuestion) {
  struct Case {
    bool needed, automatic, ask_in_automatic;
    RestartPlan plan;
  } cases[] = {
      {false, false, false, RestartPlan::kNone},  {false, true, true, RestartPlan::kNone},
      {true, false, false, RestartPlan::kAsk},    {true, false, true, RestartPlan::kAsk},
      {true, true, false, RestartPlan::kRestart}, {true, true, true, RestartPlan::kAsk},
  };
  for (const Case& c : cases) {
    // Without a need the other two flags do not matter. With one, just automatic mode without the
    // question restarts unasked.
    EXPECT_EQ(PlanRestart(c.needed, c.automatic, c.ask_in_automatic), c.plan)
        << c.needed << c.automatic << c.ask_in_automatic;
  }
}

TEST(Completion, ACommandLineProgramStartsOnlyWithoutFailuresTheChoicesAlways) {
  using Kind = ExitLaunch::Kind;
  ExitLaunchFacts facts;
  facts.run_after_install = "C:\\App\\run.exe";
  facts.open_document = facts.launch_program = facts.view_log = facts.open_second_document = true;
  facts.document = "readme.txt";
  facts.program = "%InstallDir%\\app.exe";
  facts.second_document = "notes.txt";
  Vector<ExitLaunch> all = PlanExitLaunches(facts);
  ASSERT_EQ(all.size(), 5u);
  const Kind order[] = {Kind::kCommand, Kind::kOpenDocument, Kind::kProgram, Kind::kViewLog,
                        Kind::kOpenDocument};
  // The order is part of the contract: the command line program comes first and the second
  // document last, after the log.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(all[i].kind, order[i]) << i;
  EXPECT_EQ(all[4].text, "notes.txt");

  // Failures remove the command line program alone, so five launches become four and the first
  // document moves to the front.
  facts.failures = true;
  Vector<ExitLaunch> after_failure = PlanExitLaunches(facts);
  ASSERT_EQ(after_failure.size(), 4u);
  EXPECT_EQ(after_failure[0].kind, Kind::kOpenDocument);

  EXPECT_TRUE(PlanExitLaunches(ExitLaunchFacts()).empty());
}

}  // namespace
}  // namespace tess
