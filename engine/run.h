// The run sequence: command line, uninstall dispatch, then the installation phases.
#pragma once

#include "core/containers.h"
#include "core/run_end.h"
#include "core/string.h"

namespace tess {

struct InstallContext;

// One installation phase: it returns when the phase is done; a phase that fails or is
// cancelled ends the run itself.
struct InstallPhase {
  const char* name;
  void (*run)(InstallContext& context);
};

// The installation phases in their fixed order.
const Vector<InstallPhase>& InstallationPhases();

// How an installation that went through every phase ended: failed when the run reported
// failures to the user, restart needed when a step left work to the restart, else
// success.
RunEnd InstallationEnd(const InstallContext& context);

// Reads the command line (the text after the program name) into the context, stopping
// with the usage message when it is not accepted.
void ApplyCommandLine(InstallContext& context, const String& command_tail);

// Everything after the start-up steps; never returns.
[[noreturn]] void RunEngine(InstallContext& context, const String& command_tail);

}  // namespace tess
