#include "system/processes.h"

namespace tess {
namespace {

// The native build starts no Windows programs; tests put a RecordingLauncher in.
class HostProcessLauncher : public ProcessLauncher {
 public:
  ProcessOutcome Start(const ProcessStart&, bool, bool) override {
    ProcessOutcome outcome;
    outcome.error = 2;  // file not found
    return outcome;
  }
  void ShowFailure(const String&) override {}
  intptr_t ShellOpen(const String&, const String&, const String&, const String&, int) override {
    return 2;
  }
  bool Restart() override { return false; }
};

}  // namespace

ProcessLauncher& SystemProcessLauncher() {
  static HostProcessLauncher launcher;
  return launcher;
}

}  // namespace tess
