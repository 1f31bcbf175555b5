#include "builder/sandbox/confined_step.h"

#include <algorithm>
#include <fstream>
#include <regex>

#include "builder/platform/run_program.h"

namespace tess::builder {
namespace fs = std::filesystem;
namespace {

// Xvfb's log, and HOME for Wine while the step runs.
constexpr char kXvfbLog[] = "/tmp/.tessellon-xvfb.log";

void ListWrites(const std::vector<fs::path>& own, std::ostream& out) {
  for (const char* folder : kThrowAwayFolders) {
    std::error_code error;
    auto it = fs::recursive_directory_iterator(
        folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      const std::string path = it->path().string();
      if (IsOwnThrowAwayEntry(path) || std::find(own.begin(), own.end(), it->path()) != own.end()) {
        it.disable_recursion_pending();
        continue;
      }
      // A folder is named by what it holds; an empty one by itself.
      if (it->is_directory(error) && !fs::is_empty(it->path(), error)) continue;
      out << kStepMark << "wrote " << path << "\n";
    }
  }
}

}  // namespace

bool IsOwnThrowAwayEntry(const std::string& path) {
  // Xvfb's socket folder and lock ("/tmp/.X0-lock"), the wineserver's folder
  // ("/tmp/.wine-0", or "/tmp/wine-AbC123" when it makes one of its own) and the step's
  // own files ("/tmp/.tessellon-xvfb.log").
  static const std::regex kOwn(
      "/tmp/(\\.X11-unix|\\.X[0-9]+-lock|\\.wine-[0-9]+|wine-[A-Za-z0-9]{6}|"
      "\\.tessellon-[a-z-]+\\.log)");
  return std::regex_match(path, kOwn);
}

int RunConfinedStep(const ConfinedStep& step, std::ostream& out) {
  // Run by hand outside the sandbox it would be Wine unconfined: refused.
  if (!RootIsReadOnly()) {
    out << kStepMark << "not started: runs only inside the sandbox of tessellon test\n";
    return 125;
  }
  for (const auto& [path, text] : step.files) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    if (!file.flush()) {
      out << kStepMark << "not started: " << path.string() << " cannot be written\n";
      return 125;
    }
  }
  std::string display, error;
  const int xvfb = StartXvfb(kXvfbLog, &display, &error);
  struct XvfbStop {
    int process;
    ~XvfbStop() { StopProgram(process); }
  } stop_xvfb{xvfb};
  if (!xvfb) {
    std::ifstream log(kXvfbLog, std::ios::binary);
    std::string said;
    std::getline(log, said);
    out << kStepMark << "not started: no display (" << error << (said.empty() ? "" : ": ") << said
        << ")\n";
    return 125;
  }
  out.flush();
  ProgramCall call;
  call.argv = step.argv;
  call.environment = {"DISPLAY=" + display};
  call.inherit_output = true;
  call.timeout_seconds = step.timeout_seconds;
  const ProgramResult result = RunProgram(call);
  // A program that timed out is ended with every program of the prefix; else the step
  // waits for them, and for the server, which saves the registry as it ends.
  ProgramCall wineserver;
  wineserver.argv = {"wineserver", result.timed_out ? "-k" : "-w"};
  wineserver.environment = call.environment;
  wineserver.inherit_output = true;
  wineserver.timeout_seconds = 300;
  RunProgram(wineserver);
  ListWrites(step.own, out);
  if (result.timed_out) out << kStepMark << "timed out\n";
  if (!result.started) {
    out << kStepMark << "not started: " << result.error << "\n";
    return 125;
  }
  return result.exit_code < 0 ? 125 : result.exit_code;
}

}  // namespace tess::builder
