/*
 * Samples a process's peak memory counters in a loop until the process ends or the time limit
 * passes, then returns the highest figures read, with the exit code if it ended.
 */
#include "tests/driver/memory_watch.h"

#include <psapi.h>

#include <algorithm>

namespace tess::driver {

MemoryPeaks WatchUntilExit(HANDLE process, DWORD timeout_ms, DWORD interval_ms) {
  MemoryPeaks peaks;
  DWORD start = GetTickCount();
  for (;;) {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(process, &counters, sizeof counters)) {
      peaks.peak_working_set = std::max<uint64_t>(peaks.peak_working_set,
                                                  counters.PeakWorkingSetSize);
      peaks.peak_private = std::max<uint64_t>(peaks.peak_private, counters.PeakPagefileUsage);
      ++peaks.samples;
    }
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= timeout_ms) break;
    // Waiting on the process itself lets its end cut the interval short. With 3 ms of the limit
    // left and an interval of 5, it waits 3.
    if (WaitForSingleObject(process, std::min(interval_ms, timeout_ms - elapsed)) == WAIT_OBJECT_0) {
      peaks.ended = GetExitCodeProcess(process, &peaks.exit_code) != FALSE;
      break;
    }
  }
  return peaks;
}

}  // namespace tess::driver
