// How every run ends.
#pragma once

namespace tess {

struct InstallContext;

// Destroys the progress page and the installer window, dispatches the messages already
// queued, closes and deletes the temporary log, waits for the notification request,
// removes the engine's own firewall exception, releases OLE and ends the process.
[[noreturn]] void EndRun(int exit_code);

// The fatal-stop callback: the error box (shown also in automatic mode, unless the
// package's conventional exit codes make an automatic run end without it, see
// engine/unattended_stop.h), then EndRun with the fatal code.
void FatalErrorBox(const class String& text);

// The classic exit code of a fatal stop; a run that knows its package's choice of codes
// ends through ExitCodeOf (engine/install_context.h, core/run_end.h).
constexpr int kExitFatal = 1;

}  // namespace tess
