// Step I: the package's registry items, through the helper that wrote them: keys with
// their trees, and values unless the item asks to keep them. A key is deleted only where
// the removal's key rules allow it, a value only while it holds what the installation
// wrote (or, without that proof, where the key rules allow its key); each refusal is
// logged.
#include "install/registry_items.h"
#include "uninstall/removal.h"
#include "uninstall/removal_guards.h"

namespace tess {

void RemoveRegistryItems(Removal& r) {
  KeyGuard keys = KeyGuardOf(r);
  ValueGuard values = ValueGuardOf(r);
  auto key_allowed = [&r, &keys](RegistryRoot root, const String& path) {
    const String refusal = keys.Refusal(root, path);
    if (refusal.empty()) return true;
    r.Refuse(String("the key ") + RootName(root).short_name + "\\" + path, refusal);
    return false;
  };
  auto value_allowed = [&r, &values](RegistryKey& key, const String& key_path, const String& name) {
    const String refusal = values.Refusal(key, key_path, name);
    if (refusal.empty()) return true;
    r.Refuse("the value \"" + name + "\" of " + key_path, refusal);
    return false;
  };
  RemoveRegistryItems(r.registry, r.ViewBits(), r.dat.registry_items, key_allowed, value_allowed);
}

}  // namespace tess
