// Step I: the package's registry items, through the helper that wrote them: keys with
// their trees, and values unless the item asks to keep them. A key is deleted only where
// the removal's guards allow it.
#include "install/registry_items.h"
#include "uninstall/removal.h"
#include "uninstall/removal_guards.h"

namespace tess {

void RemoveRegistryItems(Removal& r) {
  RemoveRegistryItems(r.registry, r.ViewBits(), r.dat.registry_items, IsRemovableRegistryKey);
}

}  // namespace tess
