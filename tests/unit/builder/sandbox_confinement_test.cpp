// The pieces that keep `tessellon test` inside its sandbox: bwrap's command line, the
// prefix without drives to the host, the step that refuses to run outside the sandbox,
// and the reading of what an installer tried beyond its prefix from Wine's log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>

#include "builder/commands/command_line.h"
#include "builder/sandbox/bubblewrap.h"
#include "builder/sandbox/confined_step.h"
#include "builder/sandbox/outside_attempts.h"
#include "builder/sandbox/sandbox_test.h"

namespace tess::builder {
namespace {
namespace fs = std::filesystem;

// Where an argument first stands in the command, or npos.
size_t At(const std::vector<std::string>& command, const std::vector<std::string>& run) {
  const auto it = std::search(command.begin(), command.end(), run.begin(), run.end());
  return it == command.end() ? std::string::npos : static_cast<size_t>(it - command.begin());
}

TEST(Bubblewrap, TheHostIsReadOnlyTheNamedFoldersWritableAndNothingSharedButThem) {
  Confinement c;
  c.writable = {"/scratch/prefix", "/scratch/home"};
  c.readable = {"/tmp/tessellon"};
  c.working_folder = "/scratch/prefix/drive_c";
  c.environment = {"PATH=/usr/bin", "WINEDEBUG=-all,+process"};
  const std::vector<std::string> command = BubblewrapCommand(c, {"wine", "x.exe", "/a"});
  ASSERT_EQ(command.front(), "bwrap");
  const size_t host = At(command, {"--ro-bind", "/", "/"});
  const size_t tmp = At(command, {"--tmpfs", "/tmp"});
  ASSERT_NE(host, std::string::npos);
  ASSERT_NE(tmp, std::string::npos);
  // Later mounts cover earlier ones: the private /tmp and /run over the host's, and the
  // named folders over all of them.
  EXPECT_LT(host, tmp);
  EXPECT_LT(host, At(command, {"--tmpfs", "/run"}));
  EXPECT_LT(tmp, At(command, {"--bind", "/scratch/prefix", "/scratch/prefix"}));
  EXPECT_LT(tmp, At(command, {"--bind", "/scratch/home", "/scratch/home"}));
  EXPECT_LT(tmp, At(command, {"--ro-bind", "/tmp/tessellon", "/tmp/tessellon"}));
  for (const std::vector<std::string>& flag :
       std::vector<std::vector<std::string>>{{"--unshare-all"},
                                             {"--unshare-user"},
                                             {"--cap-drop", "ALL"},
                                             {"--die-with-parent"},
                                             {"--new-session"},
                                             {"--clearenv"},
                                             {"--setenv", "WINEDEBUG", "-all,+process"},
                                             {"--chdir", "/scratch/prefix/drive_c"}}) {
    EXPECT_NE(At(command, flag), std::string::npos) << flag[0];
  }
  // No writable bind but the named folders, and the program last, after "--".
  EXPECT_EQ(std::count(command.begin(), command.end(), "--bind"), 2);
  const std::vector<std::string> tail(command.end() - 4, command.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"--", "wine", "x.exe", "/a"}));
}

struct Scratch {
  fs::path path;
  Scratch() {
    std::random_device random;
    path = fs::temp_directory_path() / ("tess-confinement-" + std::to_string(random()));
    fs::create_directories(path);
  }
  ~Scratch() { fs::remove_all(path); }
};

TEST(Bubblewrap, NoDriveOfThePrefixLeadsOutOfIt) {
  const Scratch scratch;
  const fs::path prefix = scratch.path / "prefix", devices = prefix / "dosdevices";
  fs::create_directories(devices);
  fs::create_directories(prefix / "drive_c");
  fs::create_directories(scratch.path / "elsewhere");
  const struct {
    const char* name;
    fs::path target;
    bool stays;
  } links[] = {
      {"c:", "../drive_c", true},
      {"d:", prefix / "drive_c", true},             // absolute, still inside
      {"z:", "/", false},                           // the host's root
      {"y:", "../../elsewhere", false},             // climbs out
      {"x:", "../drive_c/../../elsewhere", false},  // climbs out through the prefix
      {"c::", "/dev/sda1", true},                   // a device entry, not a drive
      {"com1", "/dev/ttyS0", true},
  };
  for (const auto& l : links) fs::create_symlink(l.target, devices / l.name);
  RemoveDrivesOutside(prefix);
  for (const auto& l : links) {
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(devices / l.name)), l.stays) << l.name;
  }
  // A dosdevices that became a link is not walked: what it leads to is not the prefix's.
  fs::remove_all(devices);
  fs::create_symlink(scratch.path / "elsewhere", devices);
  fs::create_symlink("/", scratch.path / "elsewhere" / "z:");
  RemoveDrivesOutside(prefix);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(scratch.path / "elsewhere" / "z:")));
}

// The step's command line as `test` writes it (the program's own options after "--")
// reaches the step, which refuses to run outside the sandbox.
TEST(ConfinedStep, RefusesToRunOutsideTheSandbox) {
  const char* argv[] = {"tessellon", "sandbox-step", "--timeout", "5",       "--file",
                        "written",   "@x /a",        "--own",     "/prefix", "--",
                        "touch",     "-c",           "ran"};
  std::ostringstream out, err;
  EXPECT_EQ(RunCommandLine(static_cast<int>(std::size(argv)), argv, out, err), 125) << err.str();
  EXPECT_EQ(out.str(), std::string(kStepMark) +
                           "not started: runs only inside the sandbox of tessellon test\n");
  EXPECT_FALSE(fs::exists("ran"));
  EXPECT_FALSE(fs::exists("written"));
}

TEST(ConfinedStep, OnlyWineXvfbAndTheStepsOwnNamesAreLeftOutOfTheWrites) {
  const struct {
    const char* path;
    bool own;
  } cases[] = {
      {"/tmp/.X11-unix", true},
      {"/tmp/.X0-lock", true},
      {"/tmp/.wine-0", true},
      {"/tmp/wine-DhpjNq", true},
      {"/tmp/.tessellon-xvfb.log", true},
      {"/tmp/x", false},
      {"/tmp/.X11-unix-not", false},
      {"/tmp/sub/.wine-0", false},
      {"/run/.wine-0", false},
      {"/tmp/wine-DhpjNq-more", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsOwnThrowAwayEntry(c.path), c.own) << c.path;
}

TEST(OutsideAttempts, WhatLeavesThePrefix) {
  const struct {
    const char* path;
    bool leaves;
  } cases[] = {
      {"C:\\Program Files\\Acme\\a.txt", false},
      {"c:\\windows", false},
      {"\\\\?\\C:\\long\\path", false},
      {"\\??\\C:\\windows\\system32\\kernel32.dll", false},
      {"relative\\a.txt", false},
      {"unix\\tmp\\x", false},  // a relative path of that name
      {"\\\\.\\pipe\\x", false},
      {"CONOUT$", false},
      {"Z:\\tmp\\x", true},
      {"z:", true},
      {"D:\\data", true},
      {"\\\\?\\unix\\tmp\\x", true},
      {"\\??\\unix\\etc\\passwd", true},
      {"\\\\?\\UNIX\\etc", true},
      {"\\\\?\\Z:\\tmp", true},
      {"\\\\server\\share\\x", true},
      {"\\??\\UNC\\server\\share", true},
  };
  for (const auto& c : cases) EXPECT_EQ(LeavesPrefix(c.path), c.leaves) << c.path;
}

TEST(OutsideAttempts, ProgramsRefusedFilesAndDiscardedWritesFromAStepsLog) {
  // Lines as Wine 8 and the step write them; the C: ones and Wine's own searches stay out.
  const std::string log =
      "0024:trace:process:CreateProcessInternalW app L\"C:\\\\windows\\\\system32\\\\start.exe\" "
      "cmdline L\"start.exe /unix /bin/sh\"\n"
      "00d0:trace:process:NtCreateUserProcess L\"\\\\??\\\\C:\\\\windows\\\\system32\\\\cmd.exe\" "
      "image L\"C:\\\\windows\\\\system32\\\\cmd.exe\" cmdline L\"cmd /c x.bat\" parent (nil)\n"
      "00d0:trace:process:NtCreateUserProcess L\"\\\\??\\\\unix\\\\bin\\\\sh\" image "
      "L\"\\\\\\\\?\\\\unix\\\\bin\\\\sh\" cmdline L\"\\\"\\\\\\\\?\\\\unix\\\\bin\\\\sh\\\" -c "
      "\\\"id > /tmp/x\\\"\" parent (nil)\n"
      "00c8:warn:file:NtCreateFile L\"\\\\??\\\\Z:\\\\tmp\\\\zx\" not found (c000003a)\n"
      "00c8:warn:file:CreateFileW Unable to create file L\"Z:\\\\tmp\\\\zx\" (status c000003a)\n"
      "00c8:warn:file:CreateFileW Unable to create file L\"Z:\\\\tmp\\\\zx\" (status c000003a)\n"
      "00c8:warn:file:CreateFileW Unable to create file L\"\\\\\\\\?\\\\unix\\\\etc\\\\uy\" "
      "(status c0000022)\n"
      "00c8:warn:file:CreateFileW Unable to create file L\"C:\\\\missing.txt\" (status "
      "c0000034)\n"
      "00c8:warn:file:CreateFileW Unable to create file L\"D:\\\\caf\\x00e9\\n\" (status "
      "c0000099)\n"
      "tessellon-step: wrote /tmp/x\n"
      "tessellon-step: wrote /tmp/\x1b]0;title\x07\n"
      "some program's output: tessellon-step: wrote /tmp/not-a-mark\n"
      "tessellon-step: timed out\n";
  const std::vector<OutsideAttempt> expected = {
      {"program", "\"\\\\?\\unix\\bin\\sh\" -c \"id > /tmp/x\""},
      {"refused", "Z:\\tmp\\zx (no such folder or drive)"},
      {"refused", "\\\\?\\unix\\etc\\uy (access denied)"},
      {"refused", "D:\\caf\xc3\xa9\\x0A (status c0000099)"},
      {"wrote", "/tmp/x"},
      {"wrote", "/tmp/\\x1B]0;title\\x07"},
  };
  const std::vector<OutsideAttempt> found = FindOutsideAttempts(log);
  ASSERT_EQ(found.size(), expected.size());
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].kind, expected[i].kind) << i;
    EXPECT_EQ(found[i].what, expected[i].what) << i;
  }
}

}  // namespace
}  // namespace tess::builder
