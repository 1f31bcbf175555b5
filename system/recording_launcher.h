// RecordingLauncher: a ProcessLauncher for tests on any system. It records every start,
// shell open and restart, and answers with what the test set up; `on_start` lets a test
// act as the started program (read its files, write its output) before the answer.
#pragma once

#include <functional>

#include "core/containers.h"
#include "system/processes.h"

namespace tess {

class RecordingLauncher : public ProcessLauncher {
 public:
  struct Started {
    ProcessStart start;
    bool wait = false;
    bool pump = false;
  };
  struct Opened {
    String file, parameters, directory, verb;
    int show = 0;
  };

  Vector<Started> starts;
  Vector<Opened> opens;
  Vector<String> failures_shown;
  int restarts = 0;

  // Answer of Start; on_start runs first and may change it.
  ProcessOutcome outcome;
  std::function<void(const ProcessStart&, ProcessOutcome&)> on_start;
  intptr_t shell_result = 42;
  bool restart_result = true;

  ProcessOutcome Start(const ProcessStart& start, bool wait, bool pump) override {
    starts.push_back({start, wait, pump});
    ProcessOutcome answer = outcome;
    if (on_start) on_start(start, answer);
    return answer;
  }
  void ShowFailure(const String& text) override { failures_shown.push_back(text); }
  intptr_t ShellOpen(const String& file, const String& parameters, const String& directory,
                     const String& verb, int show) override {
    opens.push_back({file, parameters, directory, verb, show});
    return shell_result;
  }
  bool Restart() override {
    ++restarts;
    return restart_result;
  }
};

}  // namespace tess
