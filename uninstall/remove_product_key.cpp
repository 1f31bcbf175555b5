// Step H: the product's own key below Software, machine-wide and in every profile,
// with the parents that it leaves empty.
#include "uninstall/removal.h"
#include "uninstall/removal_guards.h"

namespace tess {
namespace {

constexpr int32_t kMaxKeys = 20;

// The parent path of a key path ("A\B\C" gives "A\B"); empty at the top.
String ParentKey(const String& path) {
  const int32_t slash = path.FindLastByte('\\');
  return slash < 0 ? String() : path.Left(slash);
}

// Deletes path with its tree below `root`, then its parents while they are empty, never
// "Software" itself.
void DeleteWithEmptyParents(RegistryKey& root, const String& path) {
  if (root.DeleteKey(path) == kRegDeleteError) return;
  String parent = ParentKey(path);
  for (int32_t i = 1; i < kMaxKeys && !parent.EqualsNoCase("Software") && !parent.empty(); ++i) {
    if (root.DeleteKey(parent, kRegDeleteOnlyIfEmpty) != kRegDeleted) return;
    parent = ParentKey(parent);
  }
}

}  // namespace

void RemoveProductKey(Removal& r) {
  String path = "Software";
  for (const String& part : r.key.ReadString("ProductRegistry").Split('\\')) {
    String trimmed = part;
    trimmed.Trim();
    if (!trimmed.empty()) path.Append('\\').Append(trimmed);
  }
  if (path.Equals("Software")) return;
  KeyGuard guard = KeyGuardOf(r);
  // A per-user product made its key in the current user's hive only.
  const RegistryRoot root = r.per_user ? RegistryRoot::kCurrentUser : RegistryRoot::kLocalMachine;
  const String refusal = guard.Refusal(root, path);
  if (!refusal.empty()) {
    r.Refuse("the product key " + path, refusal);
  } else if (r.per_user) {
    RegistryKey user(r.registry);
    if (user.Open(RegistryRoot::kCurrentUser, String(), kRegOpenExisting,
                  kRightsFull | r.ViewBits())) {
      DeleteWithEmptyParents(user, path);
    }
  } else {
    RegistryKey machine(r.registry);
    if (machine.Open(RegistryRoot::kLocalMachine, String(), kRegOpenExisting,
                     kRightsFull | r.ViewBits())) {
      DeleteWithEmptyParents(machine, path);
    }
    ForEachUserProfile(r.registry, r.ViewBits(), [&path](RegistryKey& profile) {
      DeleteWithEmptyParents(profile, path);
      return true;
    });
  }
  r.key.DeleteValue("ProductRegistry");
}

}  // namespace tess
