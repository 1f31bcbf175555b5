// What a Wine prefix holds, for `tessellon test`: its files and folders below drive_c
// and its registry as Wine saves it (system.reg, user.reg), and the differences
// between two such snapshots.
//
// The registry files are read as text: a line "[Key\\Path] stamp" opens a key, a line
// "\"name\"=data" or "@=data" is a value (data continued over lines ending in "\"),
// and lines starting with "#" are Wine's own notes (times, classes), which a
// comparison ignores as it ignores the stamps.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tess::builder {

struct RegistryValue {
  std::string key;   // the key's path as shown: "HKLM\Software\Acme"
  std::string name;  // "" for the default value
  std::string data;  // as Wine writes it: "\"text\"", "dword:00000001", "hex(7):..."
};

// Keys and values by identity: the lower-case path (and value name after "\n").
struct RegistryImage {
  std::map<std::string, std::string> keys;  // identity -> path as shown
  std::map<std::string, RegistryValue> values;
};

// Reads one registry file into image, its keys below root ("HKLM", "HKCU").
void ParseWineRegistry(std::string_view text, const std::string& root, RegistryImage* image);

struct FileFact {
  std::string path;  // "C:\Program Files\Acme\a.txt"
  bool folder = false;
  int64_t size = 0;
  int64_t time = 0;  // modification time, nanoseconds
};

struct PrefixSnapshot {
  std::map<std::string, FileFact> files;  // lower-case Windows path -> fact
  RegistryImage registry;
};

// The snapshot of prefix (a WINEPREFIX folder): drive_c without the folder named skip
// (the test's own files), and the two registry files. Links are recorded, never
// followed.
PrefixSnapshot TakeSnapshot(const std::filesystem::path& prefix, const std::string& skip);

// "drive_c/Program Files/x" below the prefix as Windows names it: "C:\Program Files\x".
std::string WindowsPathOf(const std::string& drive_c_relative);

// What changed from one snapshot to the next. A folder counts only when it appears or
// goes (its time changes with every file in it); a file also when its size or time
// changes.
struct SnapshotDiff {
  std::vector<FileFact> files_added, files_removed, files_changed;
  std::vector<FileFact> folders_added, folders_removed;
  std::vector<std::string> keys_added, keys_removed;
  std::vector<RegistryValue> values_added, values_removed, values_changed;

  bool empty() const;
};

// The identities that differ between a and b: what the system changes by itself.
std::set<std::string> ChangedIdentities(const PrefixSnapshot& a, const PrefixSnapshot& b);

// The differences from before to after, leaving out the identities in noise.
SnapshotDiff DiffSnapshots(const PrefixSnapshot& before, const PrefixSnapshot& after,
                           const std::set<std::string>& noise);

struct ResidueItem {
  std::string kind;  // "file", "folder", "key", "value", "changed file", "changed value"
  std::string path;  // the file, folder or key; a value as "key\name"
};

// What an installation (changes, from before to installed) left behind once removed:
// what it added that is still there, and what it changed that still holds its
// installed state. Keys and values below a left key are not listed again.
std::vector<ResidueItem> FindResidue(const PrefixSnapshot& before, const PrefixSnapshot& installed,
                                     const PrefixSnapshot& removed,
                                     const std::set<std::string>& noise);

// The pending reboot-time operations in a registry image: "from -> to" (to empty: a
// deletion), from the Session Manager's PendingFileRenameOperations.
std::vector<std::string> PendingOperations(const RegistryImage& registry);

}  // namespace tess::builder
