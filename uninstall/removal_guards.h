// What a removal must never delete, whatever its record says: pure decisions over
// paths, so that a damaged or hostile record cannot reach the system's own keys and
// folders.
#pragma once

#include "core/containers.h"
#include "core/string.h"
#include "system/path_variables.h"
#include "system/registry.h"

namespace tess {

// A key path below a root (no root prefix) that a record may delete with its tree: at
// least two components, and none of the shared keys: Software, Software\Classes and its
// top-level keys, Software\Microsoft and its branches down to
// Software\Microsoft\<a>\<b>\<c>, SYSTEM and its control sets with their direct
// branches, and every top-level key of the classes root. HKEY_USERS paths are checked
// below the profile's own key; `profile_relative` checks a path inside every profile.
bool IsRemovableRegistryKey(RegistryRoot root, const String& path);
bool IsRemovableProfileKey(const String& path);

// The folders that no removal deletes or climbs into: the user's profile, Desktop,
// Documents, AppData, ProgramData, both Program Files folders, Common Files, Windows,
// System32, the start-menu folders, Fonts, Favorites and the temporary folder, for the
// current user and for all users.
Vector<String> ShellFoldersOf(SystemFacts& facts);

// True for a drive root, a share root (\\server\share), a relative or empty path, one of
// the shell folders, and any folder that holds one of them.
bool IsProtectedFolder(const String& folder, const Vector<String>& shell_folders);

}  // namespace tess
