// The registry keys the installation made for the product's items (the vendor's key
// above them, say), once the items are gone: each only when it is empty and the
// removal's key rules allow it, the deepest first, so that a key left holding something
// keeps its parents too.
#include "uninstall/longest_first.h"
#include "uninstall/removal.h"
#include "uninstall/removal_guards.h"

namespace tess {

void RemoveCreatedKeys(Removal& r) {
  if (r.dat.created_keys.empty()) return;
  Array<String> keys = r.dat.created_keys;
  SortLongestFirst(keys);
  KeyGuard guard = KeyGuardOf(r);
  for (const String& key : keys) {
    RegistryRoot root = RegistryRoot::kLocalMachine;
    String rest;
    if (!ParseRootName(key, &root, &rest)) continue;
    const String refusal = guard.Refusal(root, rest);
    if (!refusal.empty()) {
      r.Refuse("the created key " + key, refusal);
      continue;
    }
    DeleteKeyAt(r.registry, root, rest, kRegDeleteOnlyIfEmpty, r.ViewBits());
  }
}

}  // namespace tess
