// The system's Application event log: where deployment and monitoring tools read why an
// unattended run stopped.
#pragma once

#include "core/string.h"

namespace tess {

// The source name under which the engine's events appear.
inline constexpr char kEventLogSource[] = "Tessellon Setup";
// The one event the engine writes: a run that stopped without asking anyone.
inline constexpr unsigned kEventRunStopped = 1;

// Writes the text as an error event of kEventLogSource; failures are ignored (there is
// nowhere further to report them).
void ReportToApplicationLog(const String& text);

}  // namespace tess
