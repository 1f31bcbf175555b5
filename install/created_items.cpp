#include "install/created_items.h"

#include "system/path.h"

namespace tess {
namespace {

// The longest path that is still a drive root ("C:\").
constexpr int32_t kRootPathLength = 3;

String WithoutEndSlashes(String path) {
  while (path.EndsWith('\\')) path.Truncate(path.length() - 1);
  return path;
}

// The missing keys of `subkey` below an open key, deepest first, each as `prefix` and
// its path below that key.
void AddMissingBelow(RegistryKey& base, const String& prefix, const String& subkey,
                     Array<String>* missing) {
  String path = WithoutEndSlashes(subkey);
  while (path.StartsWith('\\')) path.Delete(0, 1);
  while (!path.empty()) {
    if (base.OpenSubkey(path, kRegOpenExisting, kRightsRead) != kRegOpenFailed) {
      base.Close();
      return;
    }
    missing->Add(prefix + path);
    const int32_t slash = path.FindLastByte('\\');
    path = slash < 0 ? String() : path.Left(slash);
  }
}

bool KeyExists(RegistryBackend& registry, const String& path, uint32_t view_bits) {
  RegistryKey key(registry);
  return key.OpenPath(path, kRegOpenExisting, kRightsRead | (view_bits & kViewBits)) !=
         kRegOpenFailed;
}

}  // namespace

bool CreateFolderTreeNoting(FileSystem& fs, const String& path, Array<String>* created) {
  Array<String> missing;
  if (created) {
    for (String folder = WithoutEndSlashes(path);
         folder.length() > kRootPathLength && !FolderExists(fs, folder);) {
      missing.Add(folder);
      const String parent = ParentFolder(folder);
      if (parent == folder) break;
      folder = parent;
    }
  }
  const bool exists = CreateFolderTree(fs, path);
  const uint32_t error = fs.LastError();
  for (const String& folder : missing) {
    if (FolderExists(fs, folder)) created->Add(folder);
  }
  fs.SetLastError(error);
  return exists;
}

Array<String> MissingKeys(RegistryBackend& registry, const String& path, uint32_t view_bits) {
  Array<String> missing;
  const uint32_t view = view_bits & kViewBits;
  if (IsAllUsersPath(path)) {
    const String below = path.Mid(static_cast<int32_t>(sizeof(kAllUsersPrefix) - 1));
    const String users = String(RootName(RegistryRoot::kUsers).long_name) + "\\";
    ForEachUserProfile(registry, view, [&](RegistryKey& profile) {
      // The profile key's path reads "HKEY_USERS\<profile>\".
      String profile_path = profile.path();
      if (!profile_path.StartsWithNoCase(users.c_str())) return true;
      const String prefix =
          String(RootName(RegistryRoot::kUsers).prefix) + profile_path.Mid(users.length());
      AddMissingBelow(profile, prefix, below, &missing);
      return true;
    });
    return missing;
  }
  RegistryRoot root = RegistryRoot::kLocalMachine;
  String rest;
  if (!ParseRootName(path, &root, &rest)) return missing;
  RegistryKey base(registry);
  base.Open(root, String(), kRegOpenExisting, kRightsRead | view);
  AddMissingBelow(base, RootName(root).prefix, rest, &missing);
  return missing;
}

void NoteCreatedKeys(RegistryBackend& registry, const Array<String>& missing, uint32_t view_bits,
                     Array<String>* created) {
  if (!created) return;
  for (const String& key : missing) {
    bool known = false;
    for (const String& noted : *created) known = known || noted.EqualsNoCase(key.c_str());
    if (!known && KeyExists(registry, key, view_bits)) created->Add(key);
  }
}

}  // namespace tess
