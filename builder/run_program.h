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
  double timeout_seconds = 0;  // 0: no limit
};

struct ProgramResult {
  bool started = false;
  bool timed_out = false;
  int exit_code = -1;  // the exit code, or -1 when it did not end normally
  std::string error;   // why it did not start or end, in words
};

ProgramResult RunProgram(const ProgramCall& call);

// Starts the virtual X server Xvfb on a display number it picks itself and returns
// its process (0 when it could not start; *error says why) with *display set to ":N".
int StartXvfb(const std::filesystem::path& log, std::string* display, std::string* error);
// Ends a program that StartXvfb started.
void StopProgram(int process);

// Whether a program of this name is on the PATH.
bool ProgramOnPath(const std::string& name);

}  // namespace tess::builder
