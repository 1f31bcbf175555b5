// Starting another program and waiting for it: the signing tool, and Wine's programs
// for the sandboxed test. The program gets its arguments as a list, never through a
// shell, so no text of a project or a package can change what runs.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tess::builder {

struct ProgramCall {
  std::vector<std::string> argv;  // argv[0] is looked up on the PATH
  // Variables set or replaced in the program's environment ("NAME=value").
  std::vector<std::string> environment;
  // Where its standard output and error go (empty: the null device).
  std::filesystem::path output;
  // Its standard output and error are the builder's own (output is then not used).
  bool inherit_output = false;
  double timeout_seconds = 0;  // 0: no limit
  // Bytes given to its standard input through a pipe (empty: the null device), for a
  // secret that must not be on its command line.
  std::string input;
  // Ended at once when the builder is interrupted (see CatchInterrupts); off for the
  // calls that clean up after an interruption.
  bool interruptible = true;
};

struct ProgramResult {
  bool started = false;
  bool timed_out = false;
  bool interrupted = false;  // ended, or not started, because the builder was interrupted
  int exit_code = -1;        // the exit code, or -1 when it did not end normally
  std::string error;         // why it did not start or end, in words
};

ProgramResult RunProgram(const ProgramCall& call);

// While on, SIGINT, SIGTERM and SIGHUP do not end the builder: the first one is noted,
// and the interruptible program that RunProgram waits for is ended with every process
// of its group, so that the caller can clean up and end; a second one ends the builder
// at once. Turning it off restores the previous handlers. The Windows builder catches
// nothing.
void CatchInterrupts(bool on);
// The signal that interrupted the builder while CatchInterrupts was on, else 0.
int InterruptSignal();

// Starts the virtual X server Xvfb on a display number it picks itself and returns
// its process (0 when it could not start; *error says why) with *display set to ":N".
int StartXvfb(const std::filesystem::path& log, std::string* display, std::string* error);
// Ends a program that StartXvfb started.
void StopProgram(int process);

// Whether a program of this name is on the PATH.
bool ProgramOnPath(const std::string& name);

// Whether this builder runs on Linux, where `tessellon test` runs Wine in a sandbox.
bool RunsOnLinux();
// Whether the root of the file system this process sees is mounted read-only, as it is
// inside the test's sandbox and nowhere a builder is normally run.
bool RootIsReadOnly();

}  // namespace tess::builder
