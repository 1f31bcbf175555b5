#include "install/earlier_record.h"

#include <set>

#include "install/product_registration.h"
#include "install/uninstall_key.h"
#include "system/path.h"

namespace tess {
namespace {

// The body's lines, upper-cased, "~" kept in front of a folder.
std::set<String> NamedLines(const UninstallList& list) {
  std::set<String> named;
  for (String line : list.text().Split('\n')) {
    line.Trim();
    if (!line.empty()) named.insert(line.Uppered());
  }
  return named;
}

void AddMissing(Array<String>& lines, const Array<String>& earlier) {
  std::set<String> named;
  for (const String& line : lines) named.insert(line.Uppered());
  for (const String& line : earlier) {
    if (!line.empty() && named.insert(line.Uppered()).second) lines.Add(line);
  }
}

}  // namespace

EarlierRecord ReadEarlierRecord(RegistryBackend& registry, FileSystem& fs,
                                const String& product_name, const String& install_dir,
                                RegistryRoot root) {
  EarlierRecord earlier;
  if (product_name.empty() || install_dir.IsBlank()) return earlier;
  RegistryKey key(registry);
  if (!key.Open(root, String(kUninstallKeyPath) + "\\" + product_name, kRegOpenExisting,
                kRightsRead)) {
    return earlier;
  }
  const String location = key.ReadString("InstallLocation");
  if (location.IsBlank() || !SamePathIgnoringCase(location, install_dir)) return earlier;
  const String subdir = key.ReadString("UninstallSubdir");
  const String folder = subdir.empty() ? location : JoinPath(location, subdir);
  String text;
  earlier.dat_path = JoinPath(folder, kUninstallDatName);
  if (ReadWholeFile(fs, earlier.dat_path, &text) != FileError::kSuccess) return earlier;
  earlier.uninstaller = UninstallerPathOf(key.ReadString("UninstallString"));
  earlier.contents = ReadUninstallDat(text);
  earlier.found = true;
  return earlier;
}

void KeepEarlierEntries(UninstallRecord& record, const EarlierRecord& earlier,
                        const String& dat_path, const String& uninstaller) {
  if (!earlier.found) return;
  UninstallList& list = record.uninstall_list;
  std::set<String> named = NamedLines(list);
  auto keep = [&](const String& line) {
    if (line.empty() || !named.insert(line.Uppered()).second) return;
    if (line.StartsWith('~')) {
      list.RecordUninstallPath(line.Mid(1), UninstallPathKind::kFolder);
    } else {
      list.RecordUninstallPath(line, UninstallPathKind::kFile);
    }
  };
  for (const String& line : earlier.contents.body_lines) keep(line);
  // A record in another uninstall-data folder than the new one: its file and folder go
  // with the product too.
  if (!SamePathIgnoringCase(earlier.dat_path, dat_path)) {
    keep(earlier.dat_path);
    keep("~" + ParentFolder(earlier.dat_path));
  }
  if (!earlier.uninstaller.IsBlank() && !SamePathIgnoringCase(earlier.uninstaller, uninstaller)) {
    keep(earlier.uninstaller);
  }
  AddMissing(record.created_folders, earlier.contents.created_folders);
  AddMissing(record.created_keys, earlier.contents.created_keys);
}

}  // namespace tess
