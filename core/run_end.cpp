/*
 * Maps the way a run ended to the process exit code, either by the named conventional codes or as
 * plain 0 or 1.
 */
#include "core/run_end.h"

namespace tess {

int ExitCodeFor(RunEnd end, bool uninstall, bool conventional) {
  if (conventional) {
    switch (end) {
      case RunEnd::kSuccess:
        return kConventionalSuccess;
      case RunEnd::kRestartNeeded:
        return kConventionalRestartNeeded;
      case RunEnd::kCancelled:
        return kConventionalCancelled;
      case RunEnd::kFailed:
      case RunEnd::kFatal:
        return kConventionalFailed;
    }
    // Reached only by a value that no case names; it counts as failed.
    return kConventionalFailed;
  }
  if (end == RunEnd::kFatal) return 1;
  if (!uninstall) return 1;
  return end == RunEnd::kCancelled ? 1 : 0;
}

}  // namespace tess
