// The memory a process takes while it runs, as the system counts it
// (GetProcessMemoryInfo): its peak working set and its peak private commit.
#pragma once

#include <windows.h>

#include <cstdint>

namespace tess::driver {

struct MemoryPeaks {
  uint64_t peak_working_set = 0;  // bytes
  uint64_t peak_private = 0;      // bytes of private commit (PeakPagefileUsage)
  int64_t samples = 0;            // readings taken
  bool ended = false;
  DWORD exit_code = 0;
};

// Waits up to timeout_ms for the process to end, reading its counters every
// interval_ms. The system keeps the peaks itself, so the last reading before the end
// holds them; a process that ends between two readings loses only what it took after
// the earlier one.
MemoryPeaks WatchUntilExit(HANDLE process, DWORD timeout_ms, DWORD interval_ms);

}  // namespace tess::driver
