/*
 * Edits one directory in or out of the machine's PATH. EditPath opens the key, reads the raw
 * value, decodes it to UTF-16 text, lets EditPathValue decide, and writes only when that returns a
 * new text. EditPathValue touches no registry, so the list rules stand apart from the reading and
 * writing.
 */
#include "install/path_edit.h"

#include "core/wide_text.h"

namespace tess {
namespace {

char16_t Folded(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool SameEntry(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Folded(a[i]) != Folded(b[i])) return false;
  }
  return true;
}

// Pairs bytes low byte first and drops an odd last byte. The NULs at the end are stripped because
// one left on the last entry would keep it from matching.
std::u16string FromUtf16Bytes(const String& bytes) {
  std::u16string text;
  for (int32_t i = 0; i + 1 < bytes.length(); i += 2) {
    text.push_back(static_cast<char16_t>(bytes.ByteAt(i) | (bytes.ByteAt(i + 1) << 8)));
  }
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

String ToUtf16Bytes(const std::u16string& text) {
  String bytes;
  for (char16_t c : text) {
    bytes.Append(static_cast<char>(c & 0xFF));
    bytes.Append(static_cast<char>(c >> 8));
  }
  // Two zero bytes form the one UTF-16 terminator that FromUtf16Bytes took off.
  bytes.Append('\0');
  bytes.Append('\0');
  return bytes;
}

}  // namespace

std::optional<std::u16string> EditPathValue(const std::u16string& value,
                                            const std::u16string& directory, bool add) {
  if (value.empty() || directory.empty()) return std::nullopt;
  // Entry boundaries: [begin, end) of each entry between separators.
  size_t begin = 0;
  // With "A;" the second pass starts at 2, the size, sees an empty entry, and sets begin to 3,
  // which ends the loop.
  while (begin <= value.size()) {
    size_t end = value.find(u';', begin);
    if (end == std::u16string::npos) end = value.size();
    if (SameEntry(std::u16string_view(value).substr(begin, end - begin), directory)) {
      if (add) return std::nullopt;
      std::u16string edited = value;
      // Taking B from "A;B;C" erases 2 characters at 2 and leaves "A;C"; taking C from "A;C"
      // erases from 1 and leaves "A".
      if (end < value.size()) {
        edited.erase(begin, end - begin + 1);  // the entry and the ";" after it
      } else if (begin > 0) {
        edited.erase(begin - 1);  // the last entry and the ";" before it
      } else {
        edited.clear();
      }
      return edited;
    }
    begin = end + 1;
  }
  if (!add) return std::nullopt;
  std::u16string edited = value;
  // A trailing separator stays trailing: "A;" becomes "A;D;", while "A" becomes "A;D".
  if (edited.back() == u';') {
    edited += directory + u";";
  } else {
    edited += u";" + directory;
  }
  return edited;
}

String EditPath(RegistryBackend& registry, const String& install_dir, bool add) {
  RegistryKey key(registry);
  if (key.Open(RegistryRoot::kLocalMachine, kEnvironmentKey, kRegOpenExisting, kRightsReadWrite) ==
      kRegOpenFailed) {
    return String();
  }
  uint32_t type = 0;
  String bytes;
  if (!key.ReadRaw("Path", &type, &bytes, kRegReadWideName)) return String();
  // A value of another type is no text list and stays untouched.
  if (type != kRegSz && type != kRegExpandSz) return String();
  const std::wstring wide_dir = ToWideText(install_dir);
  const std::u16string directory(wide_dir.begin(), wide_dir.end());
  std::optional<std::u16string> edited = EditPathValue(FromUtf16Bytes(bytes), directory, add);
  if (edited) key.WriteRaw("Path", type, ToUtf16Bytes(*edited), kRegWriteWideName);
  return String();
}

}  // namespace tess
