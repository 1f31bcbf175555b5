// The decisions of an installation's last phase: which notification address, whether
// to restart (and whether to ask first), and what to start once the run is over.
// Pure functions; engine/phase_completion.cpp carries them out.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "core/string.h"

namespace tess {

struct SetupData;

enum class InstallKind { kNew, kReinstall, kUpgrade, kDowngrade };

// The package's address for the kind of installation (empty: no request).
const String& NotificationAddressFor(const SetupData& setup, InstallKind kind);

enum class RestartPlan { kNone, kAsk, kRestart };
// A needed restart is asked for, except in automatic mode, where it happens without a
// question unless the package wants the question there too.
RestartPlan PlanRestart(bool restart_needed, bool automatic, bool ask_in_automatic);

// What is started at the very end.
struct ExitLaunch {
  enum class Kind { kCommand, kOpenDocument, kProgram, kViewLog };
  Kind kind;
  String text;  // command line, document or program as given (path variables unexpanded)
};

struct ExitLaunchFacts {
  bool failures = false;       // ErrorReport is not empty
  String run_after_install;    // /r:
  bool open_document = false;  // the summary page's choices
  bool launch_program = false;
  bool view_log = false;
  bool open_second_document = false;
  String document, program, second_document;  // the package's texts
};

// In their order: the /r: command (only without failures), then the summary choices.
Vector<ExitLaunch> PlanExitLaunches(const ExitLaunchFacts& facts);

}  // namespace tess
