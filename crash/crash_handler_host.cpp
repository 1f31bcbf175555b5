#include "crash/crash_handler.h"

namespace tess {

// The host build runs tests and tools, whose crashes belong to the sanitizers.
void InstallCrashHandler(CrashRoutine) {}
void ExcludeThreadFromCrashReports(uint32_t) {}

}  // namespace tess
