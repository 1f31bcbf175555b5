#include "builder/project/windows_names.h"

#include <algorithm>
#include <array>

namespace tess::builder {
namespace {

constexpr size_t kMaxComponent = 255;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Upper(x) == Upper(y); });
}

// What Windows reads as a device whatever folder it stands in, also with an extension
// ("NUL.txt") and with blanks before the dot. COM and LPT take the digits 1 to 9 and
// the superscripts 1, 2 and 3 (one byte in code page 1252, two in UTF-8).
std::string DeviceName(std::string_view component, bool utf8) {
  std::string_view base = component.substr(0, component.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN",    "AUX",
                                                               "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view device : kDevices) {
    if (EqualsIgnoringCase(base, device)) return std::string(base);
  }
  if (base.size() < 4 || !(EqualsIgnoringCase(base.substr(0, 3), "COM") ||
                           EqualsIgnoringCase(base.substr(0, 3), "LPT"))) {
    return "";
  }
  const std::string_view digit = base.substr(3);
  const bool one_byte = digit.size() == 1;
  const auto n = static_cast<unsigned char>(digit.back());
  const bool superscript = n == 0xB9 || n == 0xB2 || n == 0xB3;
  if ((one_byte && n >= '1' && n <= '9') ||
      (superscript && (utf8 ? digit.size() == 2 && digit[0] == '\xC2' : one_byte)))
    return std::string(base);
  return "";
}

// A character no Windows file name may hold; the colon is judged by the callers.
std::string CharacterProblem(char c) {
  if (static_cast<unsigned char>(c) < 0x20) return "must not hold control characters";
  if (std::string_view("<>\"|?*").find(c) != std::string_view::npos) {
    return std::string("must not hold the character '") + c + "'";
  }
  return "";
}

std::string DeviceProblem(std::string_view component, bool utf8) {
  const std::string device = DeviceName(component, utf8);
  return device.empty() ? "" : "must not use the device name '" + device + "'";
}

// How many UTF-16 units a file system name takes: one per byte of code page 1252 text;
// for UTF-8, one per character and two beyond the basic plane (a four-byte sequence).
size_t NameUnits(std::string_view part, bool utf8) {
  if (!utf8) return part.size();
  size_t units = 0;
  for (char c : part) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++units;  // each character's first byte
    if (byte >= 0xF0) ++units;
  }
  return units;
}

// Calls check on each component between separators; stops at the first problem.
template <typename Check>
std::string EachComponent(std::string_view path, Check&& check) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::string problem = check(path.substr(start, end - start), end == path.size());
    if (!problem.empty()) return problem;
    start = end + 1;
  }
  return "";
}

}  // namespace

std::string RelativeNameProblem(std::string_view name) {
  const bool utf8 = name.starts_with('|');
  if (utf8) name.remove_prefix(1);
  if (!name.empty() && IsSeparator(name.front())) {
    return "must be relative to its folder, not an absolute path";
  }
  if (name.size() >= 2 && name[1] == ':') return "must not name a drive";
  for (char c : name) {
    if (c == ':') return "must not hold a colon";
    std::string problem = CharacterProblem(c);
    if (!problem.empty()) return problem;
  }
  return EachComponent(name, [utf8](std::string_view part, bool last) -> std::string {
    if (part == "..") return "must stay inside its folder ('..' climbs out of it)";
    if (part == ".") return "must not use '.' as a folder name";
    if (part.empty())
      return last ? "must end with a file name" : "must not hold an empty folder name";
    if (part.back() == '.' || part.back() == ' ') {
      return "must not end a name with a dot or a blank ('" + std::string(part) + "')";
    }
    if (NameUnits(part, utf8) > kMaxComponent)
      return "must not hold a name longer than 255 characters";
    return DeviceProblem(part, utf8);
  });
}

std::string DestinationPathProblem(std::string_view path) {
  std::string_view rest = path;
  // "\\?\" only tells Windows to take the path as it is; "\\.\" opens devices.
  if (rest.starts_with("\\\\?\\")) rest.remove_prefix(4);
  if (path.starts_with("\\\\.\\")) return "must not name a device path ('\\\\.\\')";
  if (rest.size() >= 2 && rest[1] == ':' && Upper(rest[0]) >= 'A' && Upper(rest[0]) <= 'Z') {
    rest.remove_prefix(2);
  }
  for (char c : rest) {
    if (c == ':') return "must not hold a colon other than the drive's";
    std::string problem = CharacterProblem(c);
    if (!problem.empty()) return problem;
  }
  return EachComponent(rest,
                       [](std::string_view part, bool) { return DeviceProblem(part, false); });
}

}  // namespace tess::builder
