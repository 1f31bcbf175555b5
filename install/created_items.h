// The folders and registry keys that an installation makes besides the items it lists,
// noted so that the removal can take them away again once they are empty: the parents
// of the installation directory and of the shared folder, and the keys above and of the
// registry items and the product's own key. Only what was missing before and exists
// after is noted, so a folder or key that was there before the installation is never
// among them.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "core/string.h"
#include "system/file_layer.h"
#include "system/registry.h"

namespace tess {

// Creates the folder tree of `path`; each folder of it that was missing and exists
// afterwards is added to `created` (when given), deepest first. The result is
// CreateFolderTree's.
bool CreateFolderTreeNoting(FileSystem& fs, const String& path, Array<String>* created);

// The keys of `path` that are missing, deepest first, as full paths with a root prefix:
// what creating it would make. `path` begins with a root prefix such as "\HKLM\", or
// with "\HKAU\", which stands for the path in every user profile ("\HKU\<profile>\...").
Array<String> MissingKeys(RegistryBackend& registry, const String& path, uint32_t view_bits);

// Adds to `created` (when given) each key of `missing` that exists now and is not yet
// there.
void NoteCreatedKeys(RegistryBackend& registry, const Array<String>& missing, uint32_t view_bits,
                     Array<String>* created);

}  // namespace tess
