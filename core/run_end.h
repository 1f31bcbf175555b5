// How a run ended, and the exit code that tells its caller.
//
// A package chooses between two sets of codes. The classic set: 1 after every
// installation run, successful or not, and after every fatal stop; 0 after a removal
// unless the user cancelled it (1). The conventional set, which deployment tools read:
// 0 success, 3010 success that needs a restart, 1602 cancelled by the user, 1603
// failed.
#pragma once

namespace tess {

enum class RunEnd {
  kSuccess,
  kRestartNeeded,  // finished; the system must restart to complete it
  kCancelled,      // the user cancelled or declined
  kFailed,         // the run could not do its job (a check refused, a step failed)
  kFatal,          // a fatal stop: corrupt package, broken assumption, no memory
};

inline constexpr int kConventionalSuccess = 0;
inline constexpr int kConventionalRestartNeeded = 3010;
inline constexpr int kConventionalCancelled = 1602;
inline constexpr int kConventionalFailed = 1603;

int ExitCodeFor(RunEnd end, bool uninstall, bool conventional);

}  // namespace tess
