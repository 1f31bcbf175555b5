// The unhandled-exception filter of the engine.
#pragma once

namespace tess {

// Installs the engine's filter for unhandled exceptions. Until the crash report is
// built, a crash ends the process through the system's default handling.
void InstallCrashHandler();

}  // namespace tess
