// The batch that deletes the uninstaller after the run.
#pragma once

#include "core/string.h"
#include "system/file_layer.h"

namespace tess {

// The self-deletion batch: deletes the uninstaller (a bounded number of attempts while
// the running uninstaller exits), removes the then-empty uninstall-data folders and
// installation directory, and finally its own folder.
String ComposeSelfDeletionBatch(const String& uninstaller, const String& install_dir,
                                const String& uninstall_subdir, const String& batch_folder);

// Whether this process may delete the uninstaller: only when it runs as the uninstaller
// that the product's key names.
bool IsRegisteredUninstaller(const String& module_path, const String& registered_uninstaller);

// A path as a batch line quotes it: "%" doubled, so that the interpreter does not expand it.
String BatchQuoted(const String& path);

}  // namespace tess
