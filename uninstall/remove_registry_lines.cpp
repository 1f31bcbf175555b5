// Step G: single values that the installation registered (control-panel applets), in
// the installation's view; each only while it holds what the installation wrote there.
#include "uninstall/removal.h"
#include "uninstall/removal_guards.h"

namespace tess {

void RemoveRegistryLines(Removal& r) {
  ValueGuard values = ValueGuardOf(r);
  for (const String& line : r.dat.registry_lines) {
    const int32_t slash = line.FindLastByte('\\');
    if (slash <= 0) continue;
    const String key_path = line.Left(slash);
    const String name = line.Mid(slash + 1);
    RegistryKey key(r.registry);
    if (!key.OpenPath(key_path, kRegOpenExisting, kRightsReadWrite | r.ViewBits())) continue;
    if (!key.ValueExists(name)) continue;
    const String refusal = values.Refusal(key, key_path, name);
    if (!refusal.empty()) {
      r.Refuse("the value \"" + name + "\" of " + key_path, refusal);
      continue;
    }
    key.DeleteValue(name);
  }
}

}  // namespace tess
