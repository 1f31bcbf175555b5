// Where records of a project land on the target machine, as keys that two records
// share exactly when Windows would put them in one place: the folder that the record's
// kind and target give (as a symbol such as "<APP>" for the installation directory),
// the path below it with "." and ".." settled, compared without letter case as a
// Windows file system compares names (WindowsNameKey).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "package/file_record.h"
#include "package/setup_data.h"

namespace tess::builder {

// A file record's destination. name and target are stored texts (code page 1252, or
// "|" and UTF-8); to_uninstall_data_folder is the record's flag of that name.
std::string FileDestinationKey(FileKind kind, std::string_view name, std::string_view target,
                               bool to_uninstall_data_folder);

// The places a shortcut record makes a link in (desktop, start menu, startup, its own
// folder); none when it has no name (the engine names it after its target).
std::vector<std::string> ShortcutPlaceKeys(const ShortcutRecord& shortcut);

// A key as a publisher reads it: "<APP>\BIN\QUILL.EXE" becomes
// "the installation folder\BIN\QUILL.EXE".
std::string DestinationKeyText(const std::string& key);

}  // namespace tess::builder
