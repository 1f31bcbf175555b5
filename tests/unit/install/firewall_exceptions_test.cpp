/*
 * Feeds firewall lines to AddFirewallExceptions with a recording firewall and checks three results
 * together: the log, the lines saved for the uninstaller and the exact order of calls. A line has
 * four fields split by semicolons: a port or program, a display name, the protocols and a keep
 * mark. The saved lines then go to RemoveFirewallExceptions, which has to undo just what they
 * name. Two shorter tests cover a failed connection and a malformed line.
 */
#include "install/firewall_exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/recording_firewall.h"
#include "tests/unit/install/install_test_support.h"

namespace tess {
namespace {

using testing::RecordingFirewall;

#if TESS_HAVE_SCRATCH_DRIVE
TEST(FirewallExceptions, LinesAreAppliedLoggedSavedAndRemoved) {
  testing::ScratchDrive drive;
  drive.Write("C:\\App\\server.exe", "MZ");
  RecordingFirewall firewall;
  FirewallJob job(firewall, drive.fs());
  job.install_dir = "C:\\App";
  job.expand = [](String& t) { t.ReplaceAll("%App%", "C:\\App"); };
  // The third field is a bit set: 1 opens TCP (protocol 6) and 2 opens UDP (17), so 3 gives two
  // calls for port 8080 and 0 gives none for port 9000. The relative server.exe is looked up under
  // install_dir.
  AddFirewallExceptions(job,
                        "8080;Acme web;3;\r\n"
                        "9000;Nothing;0;0\r\n"
                        "53;Acme DNS;2;1\r\n"
                        "666;Refused;1;\r\n"
                        "server.exe;Acme server;0;\r\n"
                        "%App%\\missing.exe;Gone;0;");
  EXPECT_EQ(
      job.log,
      "Added firewall exception: TCP port 8080\r\n"
      "Added firewall exception: UDP port 8080\r\n"
      "Added firewall exception: UDP port 53\r\n"
      "Failed to open firewall port 666, code 13\r\n"
      "Added firewall exception: C:\\App\\server.exe\r\n"
      "Failed to add firewall exception for \"C:\\App\\missing.exe\": file does not exist\r\n");
  // Kept ("1") and failed lines are not saved; a port line without protocols is.
  ASSERT_EQ(job.saved_lines.Count(), 3);
  EXPECT_EQ(job.saved_lines[0], "8080;Acme web;3;");
  EXPECT_EQ(job.saved_lines[1], "9000;Nothing;0;0");
  EXPECT_EQ(job.saved_lines[2], "server.exe;Acme server;0;");
  EXPECT_EQ(firewall.calls,
            (std::vector<std::string>{
                "Connect", "OpenPort 8080 6 | Acme web", "OpenPort 8080 17 | Acme web",
                "OpenPort 53 17 | Acme DNS", "OpenPort 666 6 | Refused",
                "AddApplication C:\\App\\server.exe | Acme server", "Disconnect"}));

  // Saved lines keep their text as written, so removal resolves server.exe against the folder
  // again. Port 9000 was saved without a protocol, hence no ClosePort for it.
  firewall.calls.clear();
  RemoveFirewallExceptions(firewall, job.saved_lines, "C:\\App", job.expand);
  EXPECT_EQ(firewall.calls,
            (std::vector<std::string>{"Connect", "ClosePort 8080 6", "ClosePort 8080 17",
                                      "RemoveApplication C:\\App\\server.exe", "Disconnect"}));
}

TEST(FirewallExceptions, WithoutTheServiceTheStepLogsAndGoesOn) {
  testing::ScratchDrive drive;
  RecordingFirewall firewall;
  firewall.connect_result = kFirewallNoManager;
  FirewallJob job(firewall, drive.fs());
  AddFirewallExceptions(job, "8080;Acme;1;\r\n");
  EXPECT_EQ(job.log, "Failed to connect to the firewall service: code 2\r\n");
  // A failed Connect is not paired with a Disconnect.
  EXPECT_EQ(firewall.calls, std::vector<std::string>{"Connect"});
  EXPECT_TRUE(job.saved_lines.empty());
}

TEST(FirewallExceptions, LineWithoutFourFieldsIsACorruptInstaller) {
  testing::ScratchDrive drive;
  RecordingFirewall firewall;
  FirewallJob job(firewall, drive.fs());
  const std::string text =
      testing::FatalTextOf([&] { AddFirewallExceptions(job, "80;Web;1\r\n"); });
  // The line has only three fields, and the fatal text must carry code 90.
  EXPECT_NE(text.find("90"), std::string::npos) << text;
}
#endif

}  // namespace
}  // namespace tess
