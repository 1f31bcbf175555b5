// Step G: single values that the installation registered (control-panel applets), in
// the installation's view.
#include "uninstall/removal.h"

namespace tess {

void RemoveRegistryLines(Removal& r) {
  for (const String& line : r.dat.registry_lines) {
    const int32_t slash = line.FindLastByte('\\');
    if (slash <= 0) continue;
    RegistryKey key(r.registry);
    if (!key.OpenPath(line.Left(slash), kRegOpenExisting, kRightsReadWrite | r.ViewBits())) {
      continue;
    }
    key.DeleteValue(line.Mid(slash + 1));
  }
}

}  // namespace tess
