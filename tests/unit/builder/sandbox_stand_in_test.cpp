// `tessellon test` on a stand-in Wine: the prefix's Windows, and an interrupted run, in
// which the program running in the prefix, what it started, the prefix's server and the
// run's own display all end, and the prefix goes (or is kept and named with --keep).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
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
#include "builder/commands/command_line.h"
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

// Alive and not a zombie waiting for a parent that is gone.
bool Running(const std::string& pid) {
  const std::string stat = ReadAll("/proc/" + pid + "/stat");
  const size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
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

// Stand-ins for Wine's programs and Xvfb that note their process ids in FAKE; the
// installation starts a helper of its own and then never ends.
void WriteStandIns(const fs::path& bin) {
  WriteScript(bin / "Xvfb",
              "echo $$ > \"$FAKE/xvfb.pid\"\neval \"echo 42 >&$2\"\nexec sleep 600\n");
  WriteScript(bin / "wineboot",
              "[ \"$1\" = -i ] && mkdir -p \"$WINEPREFIX/drive_c/users/me\" &&\n"
              "  echo \"$WINEARCH\" > \"$FAKE/arch\"\nexit 0\n");
  WriteScript(bin / "wineserver",
              "[ \"$1\" = -k ] && echo \"$WINEPREFIX\" >> \"$FAKE/killed\"\n"
              "exit 0\n");
  WriteScript(bin / "wine",
              "case \"$2\" in\n"
              "  /a) [ -n \"$FAKE_QUICK\" ] && exit 1\n"
              "      sleep 600 & echo $! > \"$FAKE/helper.pid\"\n"
              "      echo $$ > \"$FAKE/installer.pid\"; exec sleep 600;;\n"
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

// A fresh root with the stand-ins in bin/, their notes in fake/ and the temporary folder
// tmp/; runs `tessellon test` with the options in a child process whose report goes
// into report.txt.
pid_t StartTest(const fs::path& root, const std::vector<std::string>& options, bool quick) {
  fs::remove_all(root);
  for (const char* dir : {"bin", "fake", "tmp"}) fs::create_directories(root / dir);
  WriteStandIns(root / "bin");
  std::ofstream(root / "setup.exe", std::ios::binary) << Installer();
  const pid_t child = fork();
  if (child != 0) return child;
  setenv("PATH", ((root / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
  setenv("TMPDIR", (root / "tmp").c_str(), 1);
  setenv("FAKE", (root / "fake").c_str(), 1);
  if (quick) setenv("FAKE_QUICK", "1", 1);
  unsetenv("DISPLAY");
  std::ofstream out(root / "report.txt");
  std::vector<std::string> args = {"tessellon", "test", (root / "setup.exe").string()};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  const int code = RunCommandLine(static_cast<int>(argv.size()), argv.data(), out, out);
  out.close();
  _exit(code);
}

fs::path Root() {
  std::random_device random;
  return fs::temp_directory_path() / ("tess-stand-in-" + std::to_string(random()));
}

TEST(SandboxTest, ThePrefixHasTheWindowsAsked) {
  const fs::path root = Root();
  const struct {
    std::vector<std::string> options;
    const char *arch, *says;
  } cases[] = {{{}, "win64", "Windows    64-bit with 32-bit programs (WINEARCH=win64)"},
               {{"--win32"}, "win32", "Windows    32-bit (WINEARCH=win32)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arch);
    const pid_t child = StartTest(root, c.options, true);
    ASSERT_GE(child, 0);
    int status = 0;
    if (!WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, 60)) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      FAIL() << "did not end";
    }
    const std::string report = ReadAll(root / "report.txt");
    // The stand-in installs nothing, so no uninstaller is found: a failure.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << report;
    EXPECT_EQ(ReadAll(root / "fake" / "arch"), std::string(c.arch) + "\n");
    EXPECT_NE(report.find(c.says), std::string::npos) << report;
    EXPECT_NE(report.find("registered no uninstaller"), std::string::npos) << report;
  }
  fs::remove_all(root);
}

TEST(SandboxTest, AnInterruptedRunEndsEverythingItStartedAndRemovesItsPrefix) {
  const fs::path root = Root();
  const struct {
    int signal_number;
    bool keep;
    const char* says;
  } cases[] = {{SIGTERM, false, "interrupted by SIGTERM"}, {SIGINT, true, "interrupted by SIGINT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const fs::path fake = root / "fake", temp = root / "tmp";
    const pid_t child = StartTest(
        root, c.keep ? std::vector<std::string>{"--keep"} : std::vector<std::string>{}, false);
    ASSERT_GE(child, 0);
    // Whatever a failed case leaves running goes with it.
    struct Reaper {
      fs::path fake;
      bool armed = true;
      ~Reaper() {
        for (const char* name : {"installer.pid", "helper.pid", "xvfb.pid"}) {
          const int id = std::atoi(ReadAll(fake / name).c_str());
          if (armed && id > 0 && Running(std::to_string(id))) kill(id, SIGKILL);
        }
      }
    } reaper{fake};
    const bool started = WaitFor([&] { return fs::exists(fake / "installer.pid"); }, 30);
    kill(child, c.signal_number);
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, 30);
    if (!ended) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    ASSERT_TRUE(started) << ReadAll(root / "report.txt");
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal_number);
    const std::string report = ReadAll(root / "report.txt");
    EXPECT_NE(report.find(c.says), std::string::npos) << report;

    auto pid = [&](const char* name) {
      std::string text = ReadAll(fake / name);
      while (!text.empty() && text.back() == '\n') text.pop_back();
      return text;
    };
    for (const char* name : {"installer.pid", "helper.pid", "xvfb.pid"}) {
      EXPECT_TRUE(WaitFor([&] { return !Running(pid(name)); }, 5)) << name;
    }
    reaper.armed = testing::Test::HasFailure();
    EXPECT_NE(ReadAll(fake / "killed").find(temp.string()), std::string::npos);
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

}  // namespace
}  // namespace tess::builder
