// Who a package that asks is installed for: the decision from the package's scope, the
// command line, the run mode and the process's rights, and the command line of the
// elevated restart that an installation for every user needs.
#pragma once

#include "core/string.h"
#include "package/execution_level.h"

namespace tess {

struct InstallContext;

enum class ScopeStep {
  kAsRead,           // go on with the scope the description was read for
  kAskUser,          // show the page
  kRestartElevated,  // start again with administrator rights and /allusers
};

// A package of a fixed scope, /currentuser, and an unattended run go on as read (an
// asking package is read as per-user unless /allusers was given). /allusers goes on as
// read with administrator rights and restarts elevated without them.
ScopeStep DecideScopeStep(InstallScope scope, bool all_users, bool current_user, bool automatic,
                          bool administrator);

// The restart's parameters: the run's own command tail with /allusers added once.
String ElevatedRestartParameters(const String& command_tail);

// Before the language page: the scope page of a package that asks, and the elevated
// restart for every user. Returns only when the run goes on in this process.
void PhaseInstallScope(InstallContext& context);

}  // namespace tess
