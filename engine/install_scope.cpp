#include "engine/install_scope.h"

#include "engine/command_line.h"

namespace tess {

ScopeStep DecideScopeStep(InstallScope scope, bool all_users, bool current_user, bool automatic,
                          bool administrator) {
  if (scope != InstallScope::kAsk || current_user) return ScopeStep::kAsRead;
  if (all_users) return administrator ? ScopeStep::kAsRead : ScopeStep::kRestartElevated;
  return automatic ? ScopeStep::kAsRead : ScopeStep::kAskUser;
}

String ElevatedRestartParameters(const String& command_tail) {
  String tail = command_tail;
  tail.Trim();
  if (ParseCommandLine(tail).options.all_users) return tail;
  return tail.empty() ? String("/allusers") : tail + " /allusers";
}

}  // namespace tess
