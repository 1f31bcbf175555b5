#include "engine/unattended_stop.h"

#include <gtest/gtest.h>

#include "engine/install_context.h"
#include "tests/unit/install/install_test_support.h"

namespace tess {
namespace {

TEST(UnattendedStop, OnlyAnAutomaticRunWithConventionalCodesStopsWithoutItsBox) {
  struct Case {
    StopKind kind;
    bool automatic, conventional, boxes_when_automatic;
    StopNotice notice;
  };
  const Case cases[] = {
      // Classic codes: as always, a fatal box in every mode, a refusal's box only for a
      // person (or when the package wants error boxes in automatic mode); no logs.
      {StopKind::kFatal, false, false, false, {true, false}},
      {StopKind::kFatal, true, false, false, {true, false}},
      {StopKind::kRefusal, false, false, false, {true, false}},
      {StopKind::kRefusal, true, false, false, {false, false}},
      {StopKind::kRefusal, true, false, true, {true, false}},
      // Conventional codes, interactive: the boxes stay.
      {StopKind::kFatal, false, true, false, {true, false}},
      {StopKind::kRefusal, false, true, false, {true, false}},
      // Conventional codes, automatic: no box, the logs; a box again only when the
      // package asks for error boxes in automatic mode.
      {StopKind::kFatal, true, true, false, {false, true}},
      {StopKind::kRefusal, true, true, false, {false, true}},
      {StopKind::kFatal, true, true, true, {true, true}},
      {StopKind::kRefusal, true, true, true, {true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.kind) << c.automatic << c.conventional
                                      << c.boxes_when_automatic);
    EXPECT_EQ(PlanStopNotice(c.kind, c.automatic, c.conventional, c.boxes_when_automatic),
              c.notice);
  }
}

#if defined(TESS_HAVE_SCRATCH_DRIVE)
TEST(UnattendedStop, TheStopIsTheFailureThatEndsInstallLog) {
  testing::ScratchDrive drive;
  drive.MakeFolder("C:\\App\\Uninstall");
  InstallContext context;
  context.fs = &drive.fs();
  context.product_name = "Acme";
  context.install_dir = "C:\\App";
  context.setup.UninstallSubdir = "Uninstall";
  context.setup.ProductFlags = uint64_t{1} << 2;
  context.automatic_mode = true;
  context.log = std::make_unique<InstallLog>(drive.fs());
  ASSERT_TRUE(context.log->Create());
  context.log->AppendText("Installed file: C:\\App\\a.txt\r\n");
  context.error_report.Append("Could not write C:\\App\\b.txt\r\nDenied\r\n\r\n");

  LogUnattendedStop(context, "This installation program is corrupt.\r\n\r\nError code: 55");

  const std::string log = drive.Read("C:\\App\\Uninstall\\Install.LOG");
  EXPECT_NE(log.find("Installed file: C:\\App\\a.txt\r\n"), std::string::npos) << log;
  const std::string tail =
      "*** FAILURE SUMMARY ***\r\nCould not write C:\\App\\b.txt\r\nDenied\r\n\r\n"
      "This installation program is corrupt.\r\n\r\nError code: 55\r\n\r\n";
  ASSERT_GE(log.size(), tail.size());
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
  EXPECT_FALSE(context.log->IsOpen());
  EXPECT_EQ(drive.TempFileCount(), 0);  // the temporary log is gone

  // Before the run's log is open (a start-up refusal) there is no Install.LOG to write.
  InstallContext early;
  early.fs = &drive.fs();
  early.install_dir = "C:\\Early";
  LogUnattendedStop(early, "Refused");
  EXPECT_FALSE(drive.Exists("C:\\Early"));
}
#endif

}  // namespace
}  // namespace tess
