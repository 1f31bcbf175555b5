#include "builder/project/destinations.h"

#include <utility>

#include "builder/output/report_text.h"
#include "builder/platform/name_case.h"

namespace tess::builder {
namespace {

// The folder symbols, the variables that name the same folders, and their words.
struct Folder {
  const char* symbol;
  const char* variable;  // "" when no path variable names it
  const char* words;
};
constexpr Folder kFolders[] = {
    {"<APP>", "%INSTALLDIR%", "the installation folder"},
    {"<SHARED>", "%SHAREDDIR%", "the shared folder"},
    {"<SYSTEM>", "%SYSTEMDIR%", "the system folder"},
    {"<FONTS>", "%FONTDIR%", "the Fonts folder"},
    {"<UNINSTALL>", "%UNINSTALLDIR%", "the uninstall-data folder"},
    {"<DESKTOP>", "", "the desktop"},
    {"<STARTMENU>", "", "the start-menu folder"},
    {"<STARTUP>", "", "the startup folder"},
};

const char* KindFolder(FileKind kind) {
  switch (kind) {
    case FileKind::kSharedFile:
      return "<SHARED>";
    case FileKind::kFontFile:
      return "<FONTS>";
    case FileKind::kSystemFile:
    case FileKind::kSystemComServer:
    case FileKind::kSystemTypeLibrary:
      return "<SYSTEM>";
    default:
      return "<APP>";
  }
}

bool IsAbsolute(std::string_view path) {
  return (path.size() >= 2 && path[1] == ':') || path.starts_with("\\\\");
}

// base and path joined, the path's separators unified, "." dropped and ".." taken back
// (never above the first part), then folded. A leading variable of a known folder
// becomes that folder's symbol.
std::string Settle(const std::string& base, const std::string& path) {
  std::string joined = IsAbsolute(path) || path.starts_with("%") ? path : base + "\\" + path;
  std::string folded = WindowsNameKey(joined);
  for (const Folder& f : kFolders) {
    const std::string_view variable = f.variable;
    if (!variable.empty() && folded.starts_with(variable)) {
      folded = f.symbol + folded.substr(variable.size());
      break;
    }
  }
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= folded.size()) {
    size_t end = folded.find_first_of("\\/", start);
    if (end == std::string::npos) end = folded.size();
    std::string part = folded.substr(start, end - start);
    if (part == "..") {
      if (parts.size() > 1) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    start = end + 1;
  }
  std::string key;
  for (const std::string& part : parts) key += (key.empty() ? "" : "\\") + part;
  return key;
}

}  // namespace

std::string FileDestinationKey(FileKind kind, std::string_view stored_name,
                               std::string_view stored_target, bool to_uninstall_data_folder) {
  std::string name = FileNameUtf8(stored_name);
  std::string target = FileNameUtf8(stored_target);
  // A target without a backslash only renames the file within its kind's folder.
  if (!target.empty() && target.find('\\') == std::string::npos) {
    name = target;
    target.clear();
  }
  if (!target.empty()) {
    if (target.ends_with("\\\\")) target.pop_back();
    // A target ending in a backslash is a folder that keeps the file's own name.
    if (target.ends_with('\\')) {
      const size_t slash = name.find_last_of("\\/");
      target += slash == std::string::npos ? name : name.substr(slash + 1);
    }
    return Settle(kind == FileKind::kSharedFile ? "<SHARED>" : "<APP>", target);
  }
  return Settle(to_uninstall_data_folder ? "<UNINSTALL>" : KindFolder(kind), name);
}

std::vector<std::string> ShortcutPlaceKeys(const ShortcutRecord& r) {
  std::vector<std::string> keys;
  const std::string name = PackageTextUtf8(r.name.view());
  if (name.empty()) return keys;
  if (r.desktop) keys.push_back(Settle("<DESKTOP>", name));
  if (r.start_menu) keys.push_back(Settle("<STARTMENU>", name));
  if (r.startup) keys.push_back(Settle("<STARTUP>", name));
  if (!r.folder.empty()) keys.push_back(Settle(PackageTextUtf8(r.folder.view()), name));
  return keys;
}

std::string DestinationKeyText(const std::string& key) {
  for (const Folder& f : kFolders) {
    if (key.starts_with(f.symbol)) return f.words + key.substr(std::string_view(f.symbol).size());
  }
  return key;
}

}  // namespace tess::builder
