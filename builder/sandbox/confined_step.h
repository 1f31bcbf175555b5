// One step of `tessellon test` as it runs inside the sandbox (`tessellon sandbox-step`,
// started by the test through bwrap): a private Xvfb display, the step's files
// written, the program run with a time limit, Wine waited for until every program of
// the prefix has ended, and what the step wrote into the sandbox's own throw-away
// folders listed. The step talks to the test through lines of its output that start
// with kStepMark.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tess::builder {

inline constexpr char kStepMark[] = "tessellon-step: ";

struct ConfinedStep {
  double timeout_seconds = 600;
  // Files written before the program runs: path, text.
  std::vector<std::pair<std::filesystem::path, std::string>> files;
  std::vector<std::string> argv;
  // The test's own folders bound into the sandbox (the prefix, HOME), left out of the
  // listing of what the step wrote.
  std::vector<std::filesystem::path> own;
};

// Runs the step and returns the program's exit code; 125 when the step could not run
// (not inside the sandbox, no display, the program not started). The marked lines:
// "timed out", "not started: WHY", "wrote PATH".
int RunConfinedStep(const ConfinedStep& step, std::ostream& out);

// The folders inside the sandbox that are its own and are thrown away with it, and
// the names in them that Xvfb, Wine and the step itself make.
bool IsOwnThrowAwayEntry(const std::string& path);
inline constexpr const char* kThrowAwayFolders[] = {"/tmp", "/run", "/dev/shm"};

}  // namespace tess::builder
