// Step J: the firewall exceptions the installation opened, through the same helper that
// opened them. A firewall that cannot be reached skips the step without a message.
#include "install/firewall_exceptions.h"
#include "uninstall/removal.h"

namespace tess {

void RemoveFirewallLines(Removal& r) {
  RemoveFirewallExceptions(
      r.system.Firewall(), r.dat.firewall_lines, r.install_dir,
      [&r](String& path) { ExpandPathVariables(path, r.facts, r.path_context); });
}

}  // namespace tess
