// How a run that stops early tells its caller why: a box for a person at the screen, or,
// for an unattended run that deployment tools start, the logs they read and the exit
// code at once.
#pragma once

#include "core/string.h"

namespace tess {

struct InstallContext;

enum class StopKind {
  kFatal,    // a fatal stop or a corrupt package: its box is shown even in automatic mode
  kRefusal,  // a start-up check refused the run: an error box, quiet in automatic mode
};

struct StopNotice {
  bool box = false;  // show the text in a box before the run ends
  bool log = false;  // write the text to the installation log and the event log
  friend bool operator==(const StopNotice&, const StopNotice&) = default;
};

// With the conventional exit codes a package is meant for deployment tools: an automatic
// run then stops without a box (unless the package asks for error boxes in automatic
// mode) and leaves the text in the logs. Without them nothing changes: a fatal box in
// every mode, a refusal's box only when someone may answer it.
StopNotice PlanStopNotice(StopKind kind, bool automatic, bool conventional_exit_codes,
                          bool error_boxes_when_automatic);

// The plan for this run's context.
StopNotice PlanStopNotice(const InstallContext& context, StopKind kind);

// Writes the text into "Install.LOG" as the run's failure, when the run's log is open
// (then closed), and into the system's Application event log.
void LogUnattendedStop(InstallContext& context, const String& text);

}  // namespace tess
