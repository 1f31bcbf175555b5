/*
 * Runs programs through posix_spawnp and waits for them by polling, so that a time limit or a
 * caught signal can end them. The signal handler and the waiting loop share one variable,
 * g_interrupt: the handler stores the signal there, and RunProgram looks at it before it starts a
 * program and again on each turn of its loop. Programs are started in process groups of their own,
 * which lets one kill reach their children too. StartXvfb leaves its program running, and the
 * caller hands the returned process to StopProgram later.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <thread>

#include "builder/platform/run_program.h"

extern char** environ;

namespace tess::builder {
namespace {

// g_previous holds one saved action for each of these by index, so the two arrays must keep the
// same length.
constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP};
// Written in a signal handler and read in ordinary code, which is what volatile sig_atomic_t is
// for.
volatile sig_atomic_t g_interrupt = 0;
struct sigaction g_previous[3];

// The first signal is only noted. On a second, of whichever caught kind, the default action is put
// back and the signal raised again; it is blocked while its own handler runs, so it takes effect
// when the handler returns.
void OnInterrupt(int signal_number) {
  if (g_interrupt != 0) {
    ::signal(signal_number, SIG_DFL);
    raise(signal_number);
    return;
  }
  g_interrupt = signal_number;
}

}  // namespace

void CatchInterrupts(bool on) {
  if (on) {
    // Cleared before the handlers go in, so that a signal arriving during the loop below is not
    // wiped out.
    g_interrupt = 0;
    struct sigaction action = {};
    // sa_flags stays 0, without SA_RESTART, so a caught signal can make a blocking call fail with
    // EINTR; the write and waitpid loops below repeat for that reason.
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // The old actions are saved here, so calls must alternate between on and off: a second on
    // would save OnInterrupt itself as the previous handler.
    for (size_t i = 0; i < std::size(kCaught); ++i) sigaction(kCaught[i], &action, &g_previous[i]);
  } else {
    // g_interrupt keeps its value, so InterruptSignal still answers after the handlers are gone.
    for (size_t i = 0; i < std::size(kCaught); ++i) sigaction(kCaught[i], &g_previous[i], nullptr);
  }
}

int InterruptSignal() { return g_interrupt; }

ProgramResult RunProgram(const ProgramCall& call) {
  ProgramResult result;
  if (call.argv.empty()) {
    result.error = "no program";
    return result;
  }
  // Once a signal is noted, further interruptible calls return here unstarted; clean-up calls set
  // interruptible to false to get past this.
  if (call.interruptible && g_interrupt != 0) {
    result.interrupted = true;
    result.error = "interrupted";
    return result;
  }
  // The environment: ours with the call's variables set or replaced.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& v : call.environment)
      replaced = replaced || v.substr(0, v.find('=')) == name;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), call.environment.begin(), call.environment.end());
  // These arrays point into the strings of env and args, so neither vector may change or go away
  // before the spawn.
  std::vector<char*> envp, argv;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = call.argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The input goes through a pipe whose ends close in the child but for its standard
  // input, so the program sees the end of it.
  int input[2] = {-1, -1};
  if (!call.input.empty() && pipe2(input, O_CLOEXEC) != 0) {
    result.error = std::string("pipe: ") + std::strerror(errno);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string out = call.output.empty() ? "/dev/null" : call.output.string();
  if (input[0] >= 0) {
    // The copy made by dup2 does not carry O_CLOEXEC, so it stays open in the program while both
    // original pipe ends close.
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (!call.inherit_output) {
    // Appending lets several calls share one log file. Descriptor 1 must be opened before it is
    // copied to 2.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own process group, so that a timeout ends everything it started.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group numbered like the child's pid, which is what makes kill(-pid) below
  // reach the whole group.
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (input[0] >= 0) {
    // With the builder's own read end closed, a write to a program that has ended fails with EPIPE
    // instead of blocking on a full pipe.
    close(input[0]);
    if (error == 0) {
      // A program that ends without reading must not end the builder by SIGPIPE.
      const sighandler_t previous = signal(SIGPIPE, SIG_IGN);
      for (size_t done = 0; done < call.input.size();) {
        const ssize_t n = write(input[1], call.input.data() + done, call.input.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      signal(SIGPIPE, previous);
    }
    // Closing the last write end is what gives the program the end of its input.
    close(input[1]);
  }
  if (error != 0) {
    result.error = call.argv[0] + ": " + std::strerror(error);
    return result;
  }
  result.started = true;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(call.timeout_seconds);
  int status = 0;
  while (true) {
    // Polled, so that an interruption is seen however it arrives.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      result.error = std::string("waiting: ") + std::strerror(errno);
      return result;
    }
    if (call.interruptible && g_interrupt != 0) {
      // The negative pid addresses the group. The waitpid after it collects the ended process, so
      // that no zombie remains; exit_code stays -1.
      kill(-pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      result.interrupted = true;
      result.error = call.argv[0] + " ended: the builder was interrupted";
      return result;
    }
    if (call.timeout_seconds > 0 && std::chrono::steady_clock::now() > deadline) {
      kill(-pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      result.timed_out = true;
      result.error = call.argv[0] + " did not end within " +
                     std::to_string(static_cast<int>(call.timeout_seconds)) + " s";
      return result;
    }
    // The end of a program is noticed up to about 20 ms late, in exchange for a loop that uses
    // little processor time.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A program that calls exit(3) gives exit_code 3 and no error; one killed by a signal leaves -1
  // and an error text, with started true in both cases.
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else {
    result.error = call.argv[0] + " ended by signal " + std::to_string(WTERMSIG(status));
  }
  return result;
}

int StartXvfb(const std::filesystem::path& log, std::string* display, std::string* error) {
  int fds[2];
  // Made without O_CLOEXEC, because Xvfb must inherit the write end under the same descriptor
  // number that its -displayfd argument names.
  if (pipe(fds) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return 0;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  std::vector<std::string> args = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                   "-screen",   "0",          "1024x768x24",
                                   "-nolisten", "tcp"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, "Xvfb", &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // Were this copy left open, the read below would never see the end of the pipe if Xvfb stopped
  // without writing.
  close(fds[1]);
  if (failed) {
    close(fds[0]);
    *error = std::string("Xvfb: ") + std::strerror(failed);
    return 0;
  }
  // Xvfb writes the display number and a line end once it accepts clients.
  std::string number;
  // Read byte by byte up to the line end or the end of the pipe: "99" and a line end give the
  // display ":99".
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    StopProgram(pid);
    *error = "Xvfb ended without a display; see " + log.string();
    return 0;
  }
  *display = ":" + number;
  return pid;
}

// Takes the value StartXvfb returned. Zero must be turned away, since kill(-0) would signal the
// builder's own group. The wait has no time limit.
void StopProgram(int process) {
  if (process <= 0) return;
  kill(-process, SIGTERM);
  int status = 0;
  while (waitpid(process, &status, 0) < 0 && errno == EINTR) {
  }
}

bool ProgramOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string dirs = path;
  size_t start = 0;
  // With "/bin:/usr/bin" (13 characters) start takes the values 0, 5 and 14, and 14 ends the loop.
  // Empty entries are skipped rather than taken as the current folder.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

bool RunsOnLinux() { return true; }

bool RootIsReadOnly() {
  struct statvfs root = {};
  // A failed statvfs counts as not read-only.
  return statvfs("/", &root) == 0 && (root.f_flag & ST_RDONLY) != 0;
}

}  // namespace tess::builder
