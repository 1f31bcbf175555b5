// How every run ends.
#pragma once

namespace tess {

struct InstallContext;

// Destroys the progress page and the installer window, dispatches the messages already
// queued, closes and deletes the temporary log, waits for the notification request,
// removes the engine's own firewall exception, releases OLE and ends the process.
[[noreturn]] void EndRun(int exit_code);

// The fatal-stop callback: the error box (shown also in automatic mode), then EndRun(1).
void FatalErrorBox(const class String& text);

// Exit codes of the engine.
constexpr int kExitAfterUninstall = 0;
constexpr int kExitAfterInstall = 1;  // every installation run, successful or not
constexpr int kExitFatal = 1;

}  // namespace tess
