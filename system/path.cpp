#include "system/path.h"

#include <cstring>

namespace tess {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The two halves of a path text: whether it carries the "|" marker, and the rest.
struct Marked {
  bool utf8;
  String text;
};

Marked Unmark(const String& path) {
  if (path.StartsWith('|')) return {true, path.Mid(1)};
  return {false, path};
}

String Remark(bool utf8, String text) {
  if (utf8 && !text.empty()) text.Insert(0, "|", 1);
  return text;
}

// Brings two texts to one encoding: when either is marked, both become UTF-8.
bool Unify(const String& a, const String& b, String* out_a, String* out_b) {
  bool utf8 = a.StartsWith('|') || b.StartsWith('|');
  if (utf8) {
    *out_a = WithoutMarker(ToMarkedUtf8(a));
    *out_b = WithoutMarker(ToMarkedUtf8(b));
  } else {
    *out_a = a;
    *out_b = b;
  }
  return utf8;
}

int32_t SeparatorIn(const String& text) {
  int32_t end = text.FindByte(';');
  if (end < 0) end = text.length();
  for (int32_t i = end - 1; i >= 0; --i) {
    if (text[i] == '\\') return i;
  }
  for (int32_t i = 0; i < end; ++i) {
    if (text[i] == ':') return i;
  }
  return -1;
}

// Whether the separator at pos must stay on the folder: it is a ":" or directly follows
// one, so that "C:" and "C:\\" stay what they are.
bool KeepsSeparator(const String& text, int32_t pos) {
  return text[pos] == ':' || (pos > 0 && text[pos - 1] == ':');
}

String ParentOfUnmarked(const String& text) {
  int32_t sep = SeparatorIn(text);
  if (sep < 0) return String();
  return text.Left(KeepsSeparator(text, sep) ? sep + 1 : sep);
}

bool HasDrive(const String& text) {
  return text.length() >= 2 && IsAsciiLetter(text[0]) && text[1] == ':';
}

// The shortest folder that ".." may not climb above: "C:\\", "C:", "\\\\server\\share"
// or "\\"; its length in text.
int32_t RootLength(const String& text) {
  if (HasDrive(text)) return text[2] == '\\' ? 3 : 2;
  if (text.StartsWith("\\\\")) {
    int32_t server_end = text.FindByte('\\', 2);
    if (server_end < 0) return text.length();
    int32_t share_end = text.FindByte('\\', server_end + 1);
    return share_end < 0 ? text.length() : share_end;
  }
  if (text.StartsWith('\\')) return 1;
  return 0;
}

// Removes the last component of an absolute folder; false when only its root is left.
bool DropLastComponent(String& folder) {
  int32_t root = RootLength(folder);
  while (folder.length() > root && folder.EndsWith('\\')) folder.Truncate(folder.length() - 1);
  if (folder.length() <= root) return false;
  int32_t cut = folder.FindLastByte('\\');
  if (cut < root) cut = root;
  folder.Truncate(cut);  // never below the root, so "C:\\" and "C:" stay roots
  return true;
}

String JoinUnmarked(const String& folder, const String& name) {
  if (folder.empty()) return name;
  if (name.empty()) return folder;
  String result = folder;
  if (name.StartsWith('\\')) {
    result.RemoveTrailing('\\');
  } else if (!result.EndsWith('\\') && !result.EndsWith(':')) {
    result.Append('\\');
  }
  result.Append(name);
  return result;
}

}  // namespace

String ToMarkedUtf8(const String& path) {
  if (path.StartsWith('|') || path.empty()) return path;
  String wide;
  String utf8;
  if (!String::ToWide(path.c_str(), path.length(), kCodePageDefault, wide) ||
      !String::FromWide(reinterpret_cast<const char16_t*>(wide.c_str()), wide.length() / 2,
                        kCodePageUtf8, "?", utf8)) {
    utf8 = path;  // plain ASCII is the same in both encodings
  }
  return String("|") + utf8;
}

bool ValidateFileName(const String& path, uint32_t options) {
  String text = path;
  if (options & kValidateTrim) text.Trim();
  if (text.empty()) return false;
  text.RemoveOccurrences("\"");
  if (text.StartsWith('|')) text.Delete(0, 1);
  // Nothing left but quotes or the marker is no name at all.
  if (text.empty()) return false;
  int32_t start = 0;
  if (text[1] == ':') {
    if (!IsAsciiLetter(text[0])) return false;
    start = 2;
  }
  const char* forbidden = "/\"<>|*?:;";
  if (options & kValidateAllowWildcards) {
    forbidden = "/\"<>|:;";
  } else if (options & kValidateAllowStar) {
    forbidden = "/\"<>|?:;";
  }
  for (int32_t i = start; i < text.length(); ++i) {
    if (std::strchr(forbidden, text[i]) != nullptr) return false;
  }
  return text.Find("\\\\", 2, 1) < 0;
}

bool IsAbsolutePath(const String& path) {
  int32_t i = 0;
  while (i < path.length() && IsBlankByte(path[i])) ++i;
  if (path[i] == '|') ++i;
  if (path[i] == '\\' && path[i + 1] == '\\') return true;
  return IsAsciiLetter(path[i]) && path[i + 1] == ':' && path[i + 2] == '\\';
}

bool SamePathIgnoringCase(const String& a, const String& b) {
  String x = a;
  String y = b;
  while (x.RemoveTrailing('\\')) {
  }
  while (y.RemoveTrailing('\\')) {
  }
  return x.length() == y.length() && x.EqualsNoCase(y.c_str());
}

int32_t PathSeparatorPosition(const String& path) { return SeparatorIn(path); }

String ParentFolder(const String& path) {
  Marked m = Unmark(path);
  return Remark(m.utf8, ParentOfUnmarked(m.text));
}

String FileNamePart(const String& path) {
  Marked m = Unmark(path);
  int32_t pos = m.text.FindLastByte('\\');
  if (pos < 0) pos = m.text.FindByte(':');
  return Remark(m.utf8, pos < 0 ? m.text : m.text.Mid(pos + 1));
}

int32_t LastSlashPosition(const String& path) {
  const int32_t backslash = path.FindLastByte('\\');
  const int32_t slash = path.FindLastByte('/');
  return backslash > slash ? backslash : slash;
}

String LastPathComponent(const String& path) { return path.Mid(LastSlashPosition(path) + 1); }

String SplitDirectoryPart(String& line) {
  Marked m = Unmark(line);
  int32_t sep = SeparatorIn(m.text);
  if (sep < 0) return String();
  String folder = m.text.Left(KeepsSeparator(m.text, sep) ? sep + 1 : sep);
  line = Remark(m.utf8, m.text.Mid(sep + 1));
  return Remark(m.utf8, folder);
}

String JoinPath(const String& folder, const String& name) {
  String f;
  String n;
  bool utf8 = Unify(folder, name, &f, &n);
  return Remark(utf8, JoinUnmarked(f, n));
}

char DriveLetterOf(const String& path) {
  String text = WithoutMarker(path);
  return HasDrive(text) ? AsciiUpper(text[0]) : 0;
}

bool ResolvePath(String& path, const String& base) {
  String p = path;
  String b = base;
  p.Trim();
  b.Trim();
  if (p.empty() || b.empty()) return false;
  if (IsAbsolutePath(p) || WithoutMarker(p).StartsWith("\\\\")) return false;
  if (!IsAbsolutePath(b) && !WithoutMarker(b).StartsWith('\\')) return false;
  String rel;
  String folder;
  bool utf8 = Unify(p, b, &rel, &folder);

  String result;
  if (rel.StartsWith('\\')) {
    result = HasDrive(folder) ? folder.Left(2) + rel : rel;
  } else if (HasDrive(rel)) {
    // "D:x": the drive of the path, the folders of the base, then the rest.
    String folders = HasDrive(folder) ? folder.Mid(2) : folder;
    result = rel.Left(2) + folders;
    if (!result.EndsWith('\\')) result.Append('\\');
    result.Append(rel.Mid(2));
  } else {
    while (rel.StartsWith("..\\")) {
      rel.Delete(0, 3);
      DropLastComponent(folder);
    }
    result = JoinUnmarked(folder, rel);
  }
  path = Remark(utf8, result);
  return true;
}

}  // namespace tess
