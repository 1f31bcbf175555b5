#include "system/guard_paths.h"

#include "system/path.h"

namespace tess {
namespace {

bool StripPrefix(String& text, const char* prefix) {
  if (!text.StartsWithNoCase(prefix)) return false;
  text.Delete(0, static_cast<int32_t>(String(prefix).length()));
  return true;
}

// Windows ignores trailing dots and blanks of a name, and ":" begins a stream name.
String CleanComponent(String part) {
  const int32_t colon = part.FindByte(':');
  if (colon >= 0) part.Truncate(colon);
  while (part.EndsWith('.') || part.EndsWith(' ')) part.Truncate(part.length() - 1);
  return part;
}

// The path's root and its components as Windows resolves them, letter case kept. False
// for a relative or rootless path.
bool SplitAbsolute(const String& path, String* root, Array<String>* parts) {
  String text = WithoutMarker(ToMarkedUtf8(path));
  text.Trim();
  text.ReplaceAll("/", "\\");
  if (StripPrefix(text, "\\\\?\\UNC\\") || StripPrefix(text, "\\??\\UNC\\")) {
    text = "\\\\" + text;
  } else if (!StripPrefix(text, "\\\\?\\") && !StripPrefix(text, "\\??\\")) {
    StripPrefix(text, "\\\\.\\");
  }
  Array<String> pieces = text.Split('\\');
  int32_t first = 0;
  if (text.StartsWith("\\\\")) {
    // "\\server\share": the two names after the leading separators.
    Array<String> names;
    for (int32_t i = 0; i < pieces.size(); ++i) {
      if (!pieces[i].empty() && names.size() < 2) {
        names.Add(pieces[i]);
        first = i + 1;
      }
      if (names.size() == 2) break;
    }
    if (names.size() < 2) return false;
    *root = "\\\\" + names[0] + "\\" + names[1];
  } else if (text.length() >= 2 && text[1] == ':' &&
             ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
    // "C:" alone or "C:\..."; "C:x" is relative to the drive's current folder.
    if (text.length() > 2 && text[2] != '\\') return false;
    *root = text.Left(2);
    first = 1;
  } else {
    return false;
  }
  parts->Clear();
  for (int32_t i = first; i < pieces.size(); ++i) {
    const String& piece = pieces[i];
    if (piece.Equals("..")) {
      if (!parts->empty()) parts->RemoveAt(parts->size() - 1);
      continue;
    }
    const String part = CleanComponent(piece);
    if (part.empty()) continue;  // "", ".", and names made only of dots and blanks
    parts->Add(part);
  }
  return true;
}

String Join(const String& root, const Array<String>& parts, int32_t count) {
  String out = root;
  for (int32_t i = 0; i < count; ++i) out.Append('\\').Append(parts[i]);
  return out;
}

bool HasShortName(const Array<String>& parts) {
  for (const String& part : parts) {
    if (part.Contains("~")) return true;
  }
  return false;
}

bool Is(const Array<String>& parts, int32_t index, const char* name) {
  return index < parts.size() && parts[index].EqualsNoCase(name);
}

}  // namespace

String ComparablePath(const String& path) {
  String root;
  Array<String> parts;
  if (!SplitAbsolute(path, &root, &parts)) return String();
  return Join(root, parts, parts.size()).ToLower();
}

String ComparablePath(SystemFacts& facts, const String& path) {
  String root;
  Array<String> parts;
  if (!SplitAbsolute(path, &root, &parts)) return String();
  String long_path = Join(root, parts, parts.size());
  if (HasShortName(parts)) {
    // The system knows only names that exist: expand the longest existing part and keep
    // the rest as it stands.
    for (int32_t count = parts.size(); count > 0; --count) {
      const String expanded = facts.LongPathName("|" + Join(root, parts, count));
      if (expanded.empty()) continue;
      long_path = expanded;
      for (int32_t i = count; i < parts.size(); ++i) long_path.Append('\\').Append(parts[i]);
      break;
    }
  }
  String comparable = ComparablePath(long_path);
  const String windows = ComparablePath(facts.WindowsDirectory());
  if (!windows.empty() && PathIsWithin(comparable, windows + "\\sysnative")) {
    comparable = windows + "\\system32" + comparable.Mid(windows.length() + 10);
  }
  return comparable;
}

bool PathIsWithin(const String& path, const String& folder) {
  if (path.empty() || folder.empty() || !path.StartsWith(folder.c_str())) return false;
  return path.length() == folder.length() || path[folder.length()] == '\\' || folder.EndsWith('\\');
}

bool IsRootPath(const String& path) {
  if (path.length() == 2 && path[1] == ':') return true;
  if (!path.StartsWith("\\\\")) return false;
  int32_t separators = 0;
  for (int32_t i = 2; i < path.length(); ++i) separators += path[i] == '\\' ? 1 : 0;
  return separators <= 1;
}

ComparableKey ComparableKeyOf(RegistryRoot root, const String& path) {
  ComparableKey key;
  Array<String> parts;
  for (const String& piece : path.Split('\\')) {
    String name = piece;
    name.Trim();
    if (name.empty()) continue;
    if (name.Equals(".") || name.Equals("..")) key.suspicious = true;
    parts.Add(name);
  }
  switch (root) {
    case RegistryRoot::kLocalMachine:
      key.hive = ComparableKey::Hive::kMachine;
      break;
    case RegistryRoot::kCurrentUser:
      key.hive = ComparableKey::Hive::kUser;
      break;
    case RegistryRoot::kClassesRoot:
      key.hive = ComparableKey::Hive::kClasses;
      parts.InsertAt(0, "Classes");
      parts.InsertAt(0, "Software");
      break;
    case RegistryRoot::kUsers: {
      key.hive = ComparableKey::Hive::kUser;
      if (parts.empty()) {
        key.suspicious = true;
        break;
      }
      const bool classes = parts[0].EndsWithNoCase("_Classes");
      parts.RemoveAt(0);
      if (classes) {
        parts.InsertAt(0, "Classes");
        parts.InsertAt(0, "Software");
      }
      break;
    }
    case RegistryRoot::kCurrentConfig:
      // HKCC is a view of the machine's current hardware profile.
      key.hive = ComparableKey::Hive::kMachine;
      parts.InsertAt(0, "CurrentControlSet");
      parts.InsertAt(0, "SYSTEM");
      break;
    case RegistryRoot::kDynData:
      key.suspicious = true;
      break;
  }
  // The 32-bit view's branches name the same keys for every rule.
  if (Is(parts, 0, "Software") && Is(parts, 1, "Wow6432Node")) parts.RemoveAt(1);
  if (Is(parts, 0, "Software") && Is(parts, 1, "Classes") && Is(parts, 2, "Wow6432Node")) {
    parts.RemoveAt(2);
  }
  key.parts = std::move(parts);
  return key;
}

}  // namespace tess
