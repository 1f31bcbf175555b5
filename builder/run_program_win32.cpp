// The Windows builder starts programs through the C library's wide spawn, each argument
// quoted for the program's own command-line parser; the arguments are UTF-8, as every
// text of the builder, and reach the program as UTF-16 whatever the ANSI code page.
#include <process.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "builder/run_program.h"
#include "builder/utf8_path.h"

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
  std::vector<std::wstring> wide;
  for (const std::string& a : quoted) wide.push_back(PathFromUtf8(a).wstring());
  std::vector<const wchar_t*> argv;
  for (const std::wstring& a : wide) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  const intptr_t code =
      _wspawnvp(_P_WAIT, PathFromUtf8(call.argv[0]).wstring().c_str(), argv.data());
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
