// `tessellon test` on a stand-in Wine, in the real sandbox: the prefix's Windows; an
// interrupted run and one whose installation outlives its time limit, in which the
// program running in the prefix, what it started and the run's own display all end,
// and the prefix goes (or is kept and named with --keep); and no run at all where the
// sandbox cannot be made.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "builder/assemble/build_installer.h"
#include "builder/sandbox/sandbox_test.h"
#include "tests/unit/package/pe_fixture.h"

namespace tess::builder {
namespace {
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteScript(const fs::path& path, const std::string& body) {
  std::ofstream(path, std::ios::binary) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all);
}

// Waits for a condition the stand-ins make true, up to a deadline.
template <typename Condition>
bool WaitFor(Condition done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Stand-ins for Wine's programs and Xvfb. They run inside the sandbox, where process
// ids are the sandbox's own: each holds a shared lock on $HOME/held (the run's HOME,
// which the sandbox shares with the host) for as long as it or anything it started
// lives, and notes what it saw beside it. The installation starts a helper of its own
// and then never ends, unless bin/quick exists.
void WriteStandIns(const fs::path& bin) {
  WriteScript(bin / "Xvfb", "eval \"echo 42 >&$2\"\nexec flock -s \"$HOME/held\" sleep 600\n");
  WriteScript(bin / "wineboot",
              "[ \"$1\" = -i ] && mkdir -p \"$WINEPREFIX/drive_c/users/me\" &&\n"
              "  echo \"$WINEARCH\" > \"$HOME/arch\"\nexit 0\n");
  WriteScript(bin / "wineserver", "exit 0\n");
  WriteScript(bin / "wine",
              "case \"$2\" in\n"
              "  /a) [ -e \"${0%/*}/quick\" ] && exit 1\n"
              "      exec flock -s \"$HOME/held\" sh -c "
              "'sleep 600 & touch \"$HOME/started\"; exec sleep 600';;\n"
              "esac\nexit 0\n");
}

std::string Installer() {
  fixture::PeSpec spec = fixture::EngineWithPackage("");
  spec.sections.pop_back();
  ArchiveEntry entry;
  entry.record.name = "a.txt";
  entry.content = "a";
  return BuildInstallerBytes(fixture::MakePe(spec).bytes, MinimalSetupData("Demo"), {entry}, {},
                             nullptr, nullptr);
}

// A fresh root with the stand-ins in bin/ and the temporary folder tmp/, below the
// current folder (the sandbox hides the host's /tmp); runs `tessellon test` with the
// options in a child process whose report goes into report.txt. Given a script for a
// stand-in bwrap, the PATH holds only the stand-ins: the system's bwrap is out of reach.
pid_t StartTest(const fs::path& root, const SandboxOptions& given, bool quick,
                const char* bwrap = nullptr) {
  fs::remove_all(root);
  for (const char* dir : {"bin", "tmp"}) fs::create_directories(root / dir);
  WriteStandIns(root / "bin");
  if (bwrap && *bwrap) WriteScript(root / "bin" / "bwrap", bwrap);
  // The sandbox passes no variable of the test's: the stand-in installer looks for this.
  if (quick) std::ofstream(root / "bin" / "quick");
  const std::string path = bwrap ? "" : ":/usr/bin:/bin";
  std::ofstream(root / "setup.exe", std::ios::binary) << Installer();
  const pid_t child = fork();
  if (child != 0) return child;
  setenv("PATH", ((root / "bin").string() + path).c_str(), 1);
  setenv("TMPDIR", (root / "tmp").c_str(), 1);
  SandboxOptions options = given;
  options.installer = root / "setup.exe";
  options.step_program = TESS_BUILDER_EXE;
  const SandboxReport report = RunSandboxTest(options);
  std::ofstream(root / "report.txt") << SandboxText(report);
  _exit(report.interrupted_by ? 128 + report.interrupted_by : report.clean() ? 0 : 1);
}

fs::path Root() {
  std::random_device random;
  return fs::current_path() / ("tess-stand-in-" + std::to_string(random()));
}

// The run's HOME folder, once the run has made it.
fs::path RunHome(const fs::path& root) {
  for (const auto& run : fs::directory_iterator(root / "tmp")) return run.path() / "home";
  return {};
}

// Waits for the child to end (killed after the deadline); its exit code, or -1.
int Finish(pid_t child, double seconds) {
  int status = 0;
  if (!WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, seconds)) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SandboxTest, ThePrefixHasTheWindowsAsked) {
  const fs::path root = Root();
  const struct {
    bool win32;
    const char *arch, *says;
  } cases[] = {{false, "win64", "Windows    64-bit with 32-bit programs (WINEARCH=win64)"},
               {true, "win32", "Windows    32-bit (WINEARCH=win32)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arch);
    SandboxOptions options;
    options.win32 = c.win32;
    options.keep = true;
    const pid_t child = StartTest(root, options, true);
    ASSERT_GE(child, 0);
    const int code = Finish(child, 60);
    const std::string report = ReadAll(root / "report.txt");
    // The stand-in installs nothing, so no uninstaller is found: a failure.
    EXPECT_EQ(code, 1) << report;
    EXPECT_EQ(ReadAll(RunHome(root) / "arch"), std::string(c.arch) + "\n");
    EXPECT_NE(report.find(c.says), std::string::npos) << report;
    EXPECT_NE(report.find("registered no uninstaller"), std::string::npos) << report;
  }
  fs::remove_all(root);
}

// Whether every stand-in holding the lock file (open as fd) has ended.
bool AllEnded(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0; }

// An interrupted run, and an installation that outlives its time limit, end everything
// that ran in the sandbox: the installer, the helper it started and the display.
TEST(SandboxTest, AnInterruptedOrTimedOutRunEndsEverythingItStarted) {
  const fs::path root = Root();
  const struct {
    int signal_number;  // 0: none; the time limit ends the installation
    bool keep;
    const char* says;
  } cases[] = {{SIGTERM, false, "interrupted by SIGTERM"},
               {SIGINT, true, "interrupted by SIGINT"},
               {0, false, "Failure    the installation did not end within 2 s"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const fs::path temp = root / "tmp";
    SandboxOptions options;
    options.keep = c.keep;
    options.step_timeout = 2;
    if (c.signal_number) options.step_timeout = 600;
    const pid_t child = StartTest(root, options, false);
    ASSERT_GE(child, 0);
    fs::path home;
    const bool started = WaitFor(
        [&] {
          home = RunHome(root);
          return !home.empty() && fs::exists(home / "started");
        },
        30);
    // Opened while the run exists: it goes with the run's folder.
    const int held = started ? open((home / "held").c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (c.signal_number) kill(child, c.signal_number);
    const int code = Finish(child, 30);
    const std::string report = ReadAll(root / "report.txt");
    ASSERT_TRUE(started) << report;
    ASSERT_GE(held, 0);
    EXPECT_EQ(code, c.signal_number ? 128 + c.signal_number : 1) << report;
    EXPECT_NE(report.find(c.says), std::string::npos) << report;
    EXPECT_TRUE(WaitFor([&] { return AllEnded(held); }, 5));
    close(held);
    std::vector<fs::path> left(fs::directory_iterator(temp), {});
    if (c.keep) {
      ASSERT_EQ(left.size(), 1u);
      EXPECT_TRUE(fs::exists(left[0] / "prefix" / "drive_c"));
      EXPECT_NE(report.find("Prefix     " + left[0].string() + " (kept)"), std::string::npos)
          << report;
    } else {
      EXPECT_TRUE(left.empty());
    }
  }
  fs::remove_all(root);
}

// Without a working bubblewrap nothing runs: the report says why.
TEST(SandboxTest, RefusesToRunWithoutTheSandbox) {
  const fs::path root = Root();
  const struct {
    const char* bwrap;  // the stand-in bwrap's script, or "" for none on the PATH
    const char* says;
  } cases[] = {
      {"", "refuses to run the installer unconfined: bubblewrap (bwrap) is not on the PATH"},
      {"echo 'bwrap: No permissions to creating new namespace' >&2; exit 1",
       "refuses to run the installer unconfined: bubblewrap cannot make its sandbox here "
       "(bwrap: No permissions to creating new namespace)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    SandboxOptions kept;
    kept.keep = true;
    const pid_t child = StartTest(root, kept, true, c.bwrap);
    ASSERT_GE(child, 0);
    const int code = Finish(child, 60);
    const std::string report = ReadAll(root / "report.txt");
    EXPECT_EQ(code, 1) << report;
    EXPECT_NE(report.find(c.says), std::string::npos) << report;
    // Nothing of Wine ran: the stand-in wineboot would have made the run's HOME note.
    EXPECT_TRUE(RunHome(root).empty() || !fs::exists(RunHome(root) / "arch")) << report;
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace tess::builder
