/*
 * Records the files and registry of a Wine prefix and works out what changed between such records
 * and what an uninstall left behind. TakeSnapshot walks drive_c and hands the two registry files
 * to ParseWineRegistry; DiffSnapshots, ChangedIdentities and FindResidue then compare the results
 * without touching the disk. Items are matched by an identity, a lower-cased path or name with a
 * letter for its kind, so one noise set can hold files, keys and values together. FindResidue
 * needs its three snapshots in time order: before, installed, removed. PendingOperations reads one
 * registry value for renames put off until the next restart.
 */
#include "builder/sandbox/prefix_snapshot.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace tess::builder {
namespace fs = std::filesystem;
namespace {

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string FileId(const std::string& path) { return "f:" + Lower(path); }
std::string KeyId(const std::string& key) { return "k:" + Lower(key); }
// The newline separates key from name: with a backslash, value "B\C" of key "HKCU\A" and value "C"
// of key "HKCU\A\B" would share one identity.
std::string ValueId(const std::string& key, const std::string& name) {
  return "v:" + Lower(key) + "\n" + Lower(name);
}

// A registry file's escaped text ("a\\\"b") as it reads ("a\"b"); \0 becomes NUL.
std::string Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    out += c == '0' ? '\0' : c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
  }
  return out;
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Calls add with the old and the new item: null first for an addition, null second for a removal.
// Items present on both sides are passed even when equal, so add has to test for a change itself.
// Ids in noise are passed over on both sides.
template <typename Map, typename Add>
void Compare(const Map& before, const Map& after, const std::set<std::string>& noise, Add&& add) {
  for (const auto& [id, item] : after) {
    if (noise.count(id)) continue;
    const auto old = before.find(id);
    add(old == before.end() ? nullptr : &old->second, &item);
  }
  for (const auto& [id, item] : before) {
    if (!noise.count(id) && !after.count(id)) add(&item, nullptr);
  }
}

std::string IdOf(const FileFact& f) { return FileId(f.path); }

}  // namespace

void ParseWineRegistry(std::string_view text, const std::string& root, RegistryImage* image) {
  std::vector<std::string> lines = Lines(text);
  std::string key;  // the open key as shown; empty before the first
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    // Data continued on the next lines.
    while (!line.empty() && line.back() == '\\' && i + 1 < lines.size()) {
      // The backslash and the next line's indent go, so "hex(7):41,00,\" followed by "  42,00"
      // becomes "hex(7):41,00,42,00".
      line.pop_back();
      std::string next = lines[++i];
      next.erase(0, next.find_first_not_of(" \t"));
      line += next;
    }
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.rfind(']');
      if (close == std::string::npos) continue;
      key = root + "\\" + Unescape(line.substr(1, close - 1));
      // Wine writes a key without values only when it has no subkeys either: the keys
      // above a written key exist as well.
      for (size_t cut = key.find('\\', root.size() + 1); cut != std::string::npos;
           cut = key.find('\\', cut + 1)) {
        // For HKLM\Software\Acme\App this adds HKLM\Software and HKLM\Software\Acme, but not the
        // bare root. A key already recorded keeps its spelling, as emplace does not overwrite.
        image->keys.emplace(KeyId(key.substr(0, cut)), key.substr(0, cut));
      }
      image->keys[KeyId(key)] = key;
      continue;
    }
    if (key.empty()) continue;
    std::string name;
    size_t equals;
    if (line[0] == '@') {
      equals = 1;
    } else if (line[0] == '"') {
      // An escaped character is stepped over as a pair, so in "a\"b" the inner quote does not end
      // the name.
      size_t end = 1;
      while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
      if (end >= line.size()) continue;
      name = Unescape(std::string_view(line).substr(1, end - 1));
      equals = end + 1;
    } else {
      continue;
    }
    if (equals >= line.size() || line[equals] != '=') continue;
    // The data stays in the file's own notation, type prefix and quotes included, since comparing
    // needs no decoding; PendingOperations decodes the one value it reads.
    image->values[ValueId(key, name)] = {key, name, line.substr(equals + 1)};
  }
}

PrefixSnapshot TakeSnapshot(const fs::path& prefix, const std::string& skip) {
  PrefixSnapshot s;
  const fs::path drive = prefix / "drive_c";
  std::error_code error;
  // What ran in the prefix may have replaced a folder or a registry file with a link
  // into the host: a snapshot reads only what is really the prefix's own.
  const bool drive_is_folder = fs::is_directory(fs::symlink_status(drive, error));
  auto it = drive_is_folder ? fs::recursive_directory_iterator(
                                  drive, fs::directory_options::skip_permission_denied, error)
                            : fs::recursive_directory_iterator();
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::path relative = fs::relative(it->path(), prefix, error);
    if (error) break;
    const std::string name = relative.generic_string();
    // Only an entry directly in drive_c can match skip; its whole tree is left out.
    if (it.depth() == 0 && Lower(it->path().filename().string()) == Lower(skip)) {
      it.disable_recursion_pending();
      continue;
    }
    FileFact f;
    f.path = WindowsPathOf(name);
    // This is the status of the entry itself: a link to a folder counts neither as a folder nor as
    // a regular file, so no size is read for it. Its time is not read either, because
    // last_write_time would follow the link to its target.
    const fs::file_status status = it->symlink_status(error);
    if (error) break;
    f.folder = fs::is_directory(status);
    if (fs::is_regular_file(status)) f.size = static_cast<int64_t>(it->file_size(error));
    if (!fs::is_symlink(status)) {
      f.time = std::chrono::duration_cast<std::chrono::nanoseconds>(
                   it->last_write_time(error).time_since_epoch())
                   .count();
    }
    // A size or time that cannot be read must not stop the walk, whose condition tests the same
    // error variable.
    error.clear();
    s.files[FileId(f.path)] = f;
  }
  for (const auto& [file, root] : {std::pair{"system.reg", "HKLM"}, {"user.reg", "HKCU"}}) {
    if (!fs::is_regular_file(fs::symlink_status(prefix / file, error))) continue;
    std::ifstream in(prefix / file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ParseWineRegistry(text, root, &s.registry);
  }
  return s;
}

std::string WindowsPathOf(const std::string& relative) {
  std::string rest = relative;
  if (Lower(rest.substr(0, 7)) == "drive_c") rest = "C:" + rest.substr(7);
  for (char& c : rest)
    if (c == '/') c = '\\';
  if (rest == "C:") rest = "C:\\";
  return rest;
}

bool SnapshotDiff::empty() const {
  return files_added.empty() && files_removed.empty() && files_changed.empty() &&
         folders_added.empty() && folders_removed.empty() && keys_added.empty() &&
         keys_removed.empty() && values_added.empty() && values_removed.empty() &&
         values_changed.empty();
}

// The identities have the form that DiffSnapshots and FindResidue look up in noise, so the result
// can be passed to them as it is.
std::set<std::string> ChangedIdentities(const PrefixSnapshot& a, const PrefixSnapshot& b) {
  std::set<std::string> ids;
  const std::set<std::string> none;
  Compare(a.files, b.files, none, [&](const FileFact* x, const FileFact* y) {
    // A change of kind, file to folder or back, counts too. Folder times are ignored, as a
    // folder's time moves whenever an entry is made in it.
    if (!x || !y || x->folder != y->folder ||
        (!x->folder && (x->size != y->size || x->time != y->time))) {
      ids.insert(IdOf(x ? *x : *y));
    }
  });
  Compare(a.registry.keys, b.registry.keys, none, [&](const std::string* x, const std::string* y) {
    if (!x || !y) ids.insert(KeyId(x ? *x : *y));
  });
  Compare(a.registry.values, b.registry.values, none,
          [&](const RegistryValue* x, const RegistryValue* y) {
            if (!x || !y || x->data != y->data) {
              const RegistryValue& v = x ? *x : *y;
              ids.insert(ValueId(v.key, v.name));
            }
          });
  return ids;
}

SnapshotDiff DiffSnapshots(const PrefixSnapshot& before, const PrefixSnapshot& after,
                           const std::set<std::string>& noise) {
  SnapshotDiff d;
  Compare(before.files, after.files, noise, [&](const FileFact* x, const FileFact* y) {
    if (x && y) {
      // A file counts as changed by its size or time; its content is not read. The later state is
      // the one stored, and FindResidue relies on that.
      if (!x->folder && !y->folder && (x->size != y->size || x->time != y->time))
        d.files_changed.push_back(*y);
    } else if (y) {
      (y->folder ? d.folders_added : d.files_added).push_back(*y);
    } else {
      (x->folder ? d.folders_removed : d.files_removed).push_back(*x);
    }
  });
  Compare(before.registry.keys, after.registry.keys, noise,
          [&](const std::string* x, const std::string* y) {
            if (!x) d.keys_added.push_back(*y);
            if (!y) d.keys_removed.push_back(*x);
          });
  Compare(before.registry.values, after.registry.values, noise,
          [&](const RegistryValue* x, const RegistryValue* y) {
            if (!x) d.values_added.push_back(*y);
            if (!y) d.values_removed.push_back(*x);
            if (x && y && x->data != y->data) d.values_changed.push_back(*y);
          });
  return d;
}

std::vector<ResidueItem> FindResidue(const PrefixSnapshot& before, const PrefixSnapshot& installed,
                                     const PrefixSnapshot& removed,
                                     const std::set<std::string>& noise) {
  // The diff holds what the installation did; its items are then looked up in removed. Something
  // added is residue when it still exists at all, something changed only while it still has its
  // installed state.
  const SnapshotDiff made = DiffSnapshots(before, installed, noise);
  std::vector<ResidueItem> residue;
  for (const FileFact& f : made.folders_added)
    if (removed.files.count(FileId(f.path))) residue.push_back({"folder", f.path});
  for (const FileFact& f : made.files_added)
    if (removed.files.count(FileId(f.path))) residue.push_back({"file", f.path});
  for (const FileFact& f : made.files_changed) {
    const auto now = removed.files.find(FileId(f.path));
    if (now != removed.files.end() && now->second.size == f.size && now->second.time == f.time)
      residue.push_back({"changed file", f.path});
  }
  std::vector<std::string> left_keys;
  for (const std::string& key : made.keys_added) {
    if (!removed.registry.keys.count(KeyId(key))) continue;
    // A key below one already listed is part of it.
    bool below = false;
    // The separator in the test keeps siblings apart: once HKCU\Software\Acme is listed,
    // HKCU\Software\Acme\Run is part of it but HKCU\Software\AcmeTools is not. This needs a parent
    // to come before its subkeys in keys_added.
    for (const std::string& k : left_keys)
      below = below || Lower(key).rfind(Lower(k) + "\\", 0) == 0;
    if (!below) residue.push_back({"key", key});
    left_keys.push_back(key);
  }
  // Values in a key that is itself left over are covered by the key's entry, so the loop over
  // added values lists only those whose key is not among them.
  auto in_left_key = [&](const RegistryValue& v) {
    for (const std::string& k : left_keys)
      if (Lower(v.key) == Lower(k) || Lower(v.key).rfind(Lower(k) + "\\", 0) == 0) return true;
    return false;
  };
  for (const RegistryValue& v : made.values_added) {
    if (in_left_key(v)) continue;
    if (removed.registry.values.count(ValueId(v.key, v.name)))
      residue.push_back({"value", v.key + "\\" + (v.name.empty() ? "(default)" : v.name)});
  }
  for (const RegistryValue& v : made.values_changed) {
    const auto now = removed.registry.values.find(ValueId(v.key, v.name));
    if (now != removed.registry.values.end() && now->second.data == v.data)
      residue.push_back({"changed value", v.key + "\\" + (v.name.empty() ? "(default)" : v.name)});
  }
  return residue;
}

std::vector<std::string> PendingOperations(const RegistryImage& registry) {
  const auto it = registry.values.find(ValueId(
      "HKLM\\System\\CurrentControlSet\\Control\\Session Manager", "PendingFileRenameOperations"));
  if (it == registry.values.end()) return {};
  const std::string& data = it->second.data;
  std::string text;
  if (data.rfind("str(7):\"", 0) == 0 && data.size() >= 9) {
    // The eight leading characters and the closing quote come off: str(7):"a\0b\0" has 15
    // characters, and the 6 from index 8 remain, which Unescape turns into a, NUL, b, NUL.
    text = Unescape(std::string_view(data).substr(8, data.size() - 9));
  } else if (data.rfind("hex(7):", 0) == 0) {
    // UTF-16LE code units; the paths are shown with their ASCII letters.
    std::vector<int> bytes;
    // Each byte takes three characters, two digits and a comma; 41,00 gives the unit 0x0041, an A.
    for (size_t i = 7; i + 2 <= data.size(); i += 3)
      bytes.push_back(static_cast<int>(std::strtol(data.substr(i, 2).c_str(), nullptr, 16)));
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const int unit = bytes[i] | bytes[i + 1] << 8;
      text += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
  }
  std::vector<std::string> parts;
  size_t start = 0;
  // Empty parts are kept, because an empty target in a pair means that the file is to be deleted:
  // "C:\a" followed by two NULs gives "C:\a -> ".
  while (start <= text.size()) {
    size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  auto plain = [](std::string path) {
    return path.rfind("\\??\\", 0) == 0 ? path.substr(4) : path;
  };
  std::vector<std::string> operations;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    // An empty source marks the end of the list.
    if (parts[i].empty()) break;
    operations.push_back(plain(parts[i]) + " -> " + plain(parts[i + 1]));
  }
  return operations;
}

}  // namespace tess::builder
