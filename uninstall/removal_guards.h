// What a removal must never delete, whatever its record says: decisions over paths and
// keys in their comparable form (system/guard_paths.h), so that a damaged or hostile
// record cannot reach the system's own keys, values and folders by any spelling.
#pragma once

#include <functional>

#include "core/containers.h"
#include "core/string.h"
#include "install/registry_items.h"
#include "system/guard_paths.h"
#include "system/path_variables.h"
#include "system/registry.h"

namespace tess {

// --- Folders and files

// The folders of the system and of every profile that no removal deletes, climbs past
// or removes with a tree: the shell folders, every known folder the system lists, the
// folders named by the system's environment (Program Files, ProgramData, Public...),
// the Windows, system and temporary folders, the profiles folder with every profile of
// ProfileList (Default and Public included), and each folder of the current user's
// profile again below every other profile. Texts as the system gives them.
Vector<String> ShellFoldersOf(SystemFacts& facts);

// True for a drive root, a share root (\\server\share), a relative or empty path, one of
// the shell folders, and any folder that holds one of them, however each is spelled.
bool IsProtectedFolder(const String& folder, const Vector<String>& shell_folders);

// The folder rules of one removal, with short names expanded through the system.
class FolderGuard {
 public:
  explicit FolderGuard(SystemFacts& facts);
  FolderGuard(SystemFacts& facts, const Vector<String>& shell_folders);

  // A protected folder (above), or the Windows folder and anything below it.
  bool IsProtectedFolder(const String& folder) const;
  // A file that no record line may delete: a relative path, or one below the Windows
  // folder (the system's files go only through the shared-file counts).
  bool IsProtectedFile(const String& path) const;

 private:
  SystemFacts& facts_;
  Vector<String> folders_;  // comparable
  String windows_;          // comparable; empty when unknown
};

// --- Registry keys

// The structural rules for a key that a record may delete with its tree (path below
// `root`, no root prefix): at least the vendor level below Software; nothing of a root's
// top level; nothing below SYSTEM (HKCC included), Software\Policies or
// Software\Microsoft\Windows\CurrentVersion; Software\Microsoft only from
// Software\Microsoft\<a>\<b>\<c>\<d> down; Software\Classes only from the second level
// below a class key. The 32-bit view's Wow6432Node and the aliases of HKCR and
// HKEY_USERS count as the keys they stand for; "." and ".." components are refused.
// Returns why the key is refused; empty when these rules allow it.
String KeyRefusal(RegistryRoot root, const String& path);
bool IsRemovableRegistryKey(RegistryRoot root, const String& path);
bool IsRemovableProfileKey(const String& path);

// What one removal knows of its own product, for the rules that need it.
struct ProductKeyFacts {
  String product_key;    // the Uninstall key's name
  String install_dir;    // where App Paths entries of the product point
  String creation_mark;  // the value that marks a class key this product created
  uint32_t view_bits = 0;
};

// The key rules of one removal: the structural rules, then, below
// Software\Microsoft\Windows\CurrentVersion, the product's own Uninstall key and an
// App Paths entry whose program lies in the installation directory; below
// Software\Classes only keys that carry the product's creation mark themselves or on a
// parent below the classes root (a class key that existed before the installation, or
// that another program registered, has none).
struct Removal;
class KeyGuard;
// The key rules of a removal's product.
KeyGuard KeyGuardOf(Removal& removal);

class KeyGuard {
 public:
  KeyGuard(RegistryBackend& registry, ProductKeyFacts facts)
      : registry_(registry), facts_(std::move(facts)) {}
  String Refusal(RegistryRoot root, const String& path);
  bool Allows(RegistryRoot root, const String& path) { return Refusal(root, path).empty(); }

 private:
  bool OwnAppPath(RegistryRoot root, const String& path);
  bool CarriesMark(const ComparableKey& key);

  RegistryBackend& registry_;
  ProductKeyFacts facts_;
};

// --- Registry values

// The value rules of one removal. A value the record proves the installation wrote (its
// "[RegistryData]" line) goes only while it still holds those bytes: a value changed
// since then is someone else's now. A value without that proof (a record from before
// the proof was kept, or a value the package only asked to delete) goes only where the
// key rules would let the product's key go with its tree.
class ValueGuard {
 public:
  ValueGuard(KeyGuard key_guard, const Array<String>& registry_data);
  // `key` is open on the value's key; `key_path` is the record's path with its root
  // prefix ("\HKAU\" for every profile). Returns why the value stays; empty when it
  // may go.
  String Refusal(RegistryKey& key, const String& key_path, const String& name);

 private:
  KeyGuard key_guard_;
  Array<WrittenValue> written_;
};
ValueGuard ValueGuardOf(Removal& removal);

}  // namespace tess
