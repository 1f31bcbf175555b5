// Where a file record goes: its kind's folder, the uninstall data folder, or the
// record's own target, and whether its folders are created before writing.
#pragma once

#include <functional>

#include "core/string.h"
#include "package/file_record.h"

namespace tess {

// The folders of the run, already expanded.
struct FileFolders {
  String install_dir;
  String shared_dir;
  String uninstall_data_dir;
  String system_dir;
  String fonts_dir;
};

struct FileDestination {
  String path;
  // The record's name, or the new file name that its target gives.
  String name;
  bool create_folders = false;
};

// Expands the path variables of a target in place (ExpandPathVariables in the engine).
using ExpandPathFunction = std::function<void(String& text)>;

FileDestination ResolveFileDestination(const FileRecord& record, const FileFolders& folders,
                                       const ExpandPathFunction& expand);

// The system directory: the one the system reports, else the Windows folder plus
// "System32" on NT-family systems and "System" on others.
String SystemDirectoryFor(const String& reported, const String& windows_dir, bool nt_family);
// The Fonts folder: the shell's, else the Windows folder plus "Fonts".
String FontsDirectoryFor(const String& shell_fonts, const String& windows_dir);

}  // namespace tess
