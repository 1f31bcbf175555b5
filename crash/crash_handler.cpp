#include "crash/crash_handler.h"

namespace tess {

void InstallCrashHandler() {}

}  // namespace tess
