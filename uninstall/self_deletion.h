// Deleting the uninstaller after the run: the running uninstaller through a batch that
// waits for it to exit; the registered one directly when another copy of the engine ran
// the removal.
#pragma once

#include "core/containers.h"
#include "core/string.h"
#include "system/file_layer.h"

namespace tess {

// The folders that go after the uninstaller when they are empty: the uninstall-data
// folder and each of its parents below the installation directory, deepest first, then
// the installation directory, then the folders the installation created (its parents
// among them), deepest first; never a protected folder (see IsProtectedFolder).
Array<String> FoldersAfterUninstaller(const String& install_dir, const String& uninstall_subdir,
                                      const Array<String>& created_folders,
                                      const Vector<String>& shell_folders);

// The self-deletion batch: deletes the uninstaller (a bounded number of attempts while
// the running uninstaller exits), removes the folders that are then empty (from
// FoldersAfterUninstaller), and finally itself
// with its private folder: it moves itself out of the folder first, because a command
// interpreter that keeps the batch open would otherwise keep the folder from going.
String ComposeSelfDeletionBatch(const String& uninstaller, const Array<String>& folders,
                                const String& batch_folder);

// Whether this process may delete the uninstaller: only when it runs as the uninstaller
// that the product's key names.
bool IsRegisteredUninstaller(const String& module_path, const String& registered_uninstaller);

// Deletes the registered uninstaller, which is not running, and the folders that are
// then empty; no batch is needed. False when the file is there and could not be deleted
// (it may be the running file under another spelling of its path).
bool RemoveUninstallerNow(FileSystem& fs, const String& uninstaller, const Array<String>& folders);

// A path as a batch line quotes it: "%" doubled, so that the interpreter does not expand it.
String BatchQuoted(const String& path);

}  // namespace tess
