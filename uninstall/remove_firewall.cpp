// Step J: the firewall exceptions the installation opened.
#include "system/path.h"
#include "uninstall/removal.h"

namespace tess {
namespace {

bool AllDigits(const String& text) {
  if (text.empty()) return false;
  for (int32_t i = 0; i < text.length(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

}  // namespace

void RemoveFirewallLines(Removal& r) {
  if (r.dat.firewall_lines.empty() || !r.system.ConnectFirewall()) return;
  for (const String& line : r.dat.firewall_lines) {
    Array<String> fields = line.Split(';');
    if (fields.size() != 4) continue;
    if (AllDigits(fields[0])) {
      const int32_t port = fields[0].ToInt();
      const int32_t protocols = fields[2].ToInt();
      if (protocols & 1) r.system.RemovePortException(port, false);
      if (protocols & 2) r.system.RemovePortException(port, true);
      continue;
    }
    String program = fields[0];
    ExpandPathVariables(program, r.facts, r.path_context);
    ResolvePath(program, r.install_dir);
    r.system.RemoveProgramException(program);
  }
}

}  // namespace tess
