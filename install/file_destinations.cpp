/*
 * Works out a file's full path from the first source that applies: a target holding a path, the
 * uninstall data flag, then the folder of the record's kind. A target that is a bare name changes
 * only the file name and leaves the folder to the other two. The caller supplies the folders and
 * the function that expands targets.
 */
#include "install/file_destinations.h"

#include "install/overwrite_rules.h"
#include "system/path.h"

namespace tess {
namespace {

// The result refers into `folders`, so it is valid only as long as that object.
const String& KindFolder(FileKind kind, const FileFolders& folders) {
  switch (kind) {
    case FileKind::kSharedFile:
      return folders.shared_dir;
    case FileKind::kFontFile:
      return folders.fonts_dir;
    case FileKind::kSystemFile:
    case FileKind::kSystemComServer:
    case FileKind::kSystemTypeLibrary:
      return folders.system_dir;
    default:
      return folders.install_dir;
  }
}

}  // namespace

FileDestination ResolveFileDestination(const FileRecord& record, const FileFolders& folders,
                                       const ExpandPathFunction& expand) {
  FileDestination d;
  d.name = record.name;
  String target = record.target;
  // A target without a backslash only renames the file within its kind's folder.
  if (!target.empty() && target.FindByte('\\') < 0) {
    // This is decided before expansion, so a target without a backslash is taken literally.
    d.name = target;
    target.Clear();
  }
  if (!target.empty()) {
    if (expand) expand(target);
    // Expansion can leave a doubled end: "C:\App\\" becomes "C:\App\".
    if (target.EndsWith("\\\\")) target.Truncate(target.length() - 1);
    // Relative targets of system files and fonts also start from the install folder, not from
    // their kind's folder.
    const String& base =
        record.kind == FileKind::kSharedFile ? folders.shared_dir : folders.install_dir;
    ResolvePath(target, base);
    // A closing backslash marks a folder: "C:\App\" with "a.txt" gives "C:\App\a.txt". Otherwise
    // the last part is the file name.
    if (target.EndsWith('\\')) target.Append(FileNamePart(d.name));
    d.path = target;
    d.create_folders = true;
    return d;
  }
  // create_folders stays false on this branch.
  if (record.flags & kToUninstallDataFolder) {
    d.path = JoinPath(folders.uninstall_data_dir, d.name);
    return d;
  }
  d.path = JoinPath(KindFolder(record.kind, folders), d.name);
  d.create_folders = IsInstallFolderKind(record.kind);
  return d;
}

String SystemDirectoryFor(const String& reported, const String& windows_dir, bool nt_family) {
  if (!reported.empty()) return reported;
  return JoinPath(windows_dir, nt_family ? "System32" : "System");
}

String FontsDirectoryFor(const String& shell_fonts, const String& windows_dir) {
  if (!shell_fonts.empty()) return shell_fonts;
  return JoinPath(windows_dir, "Fonts");
}

}  // namespace tess
