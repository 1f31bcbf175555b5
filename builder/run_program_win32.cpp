// The Windows builder starts programs through the C library's spawn, which quotes each
// argument for the program's own command-line parser.
#include <process.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "builder/run_program.h"

namespace tess::builder {

ProgramResult RunProgram(const ProgramCall& call) {
  ProgramResult result;
  if (call.argv.empty() || !call.environment.empty() || !call.input.empty() ||
      call.timeout_seconds > 0) {
    result.error = "this builder starts programs only without settings, input or time limits";
    return result;
  }
  std::vector<std::string> quoted;
  for (const std::string& a : call.argv) {
    std::string q = "\"";
    size_t backslashes = 0;
    for (char c : a) {
      if (c == '\\') {
        ++backslashes;
      } else {
        if (c == '"') q.append(backslashes + 1, '\\');
        backslashes = 0;
      }
      q += c;
    }
    q.append(backslashes, '\\');
    quoted.push_back(q + "\"");
  }
  std::vector<const char*> argv;
  for (const std::string& a : quoted) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  const intptr_t code = _spawnvp(_P_WAIT, call.argv[0].c_str(), argv.data());
  if (code == -1) {
    result.error = call.argv[0] + ": " + std::strerror(errno);
    return result;
  }
  result.started = true;
  result.exit_code = static_cast<int>(code);
  return result;
}

void CatchInterrupts(bool) {}

int InterruptSignal() { return 0; }

int StartXvfb(const std::filesystem::path&, std::string*, std::string* error) {
  *error = "there is no Xvfb on Windows";
  return 0;
}

void StopProgram(int) {}

bool ProgramOnPath(const std::string&) { return true; }

}  // namespace tess::builder
