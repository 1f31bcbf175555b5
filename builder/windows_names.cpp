/*
 * Checks names and paths against the rules of Windows and answers with a phrase beginning with
 * "must", or "" when nothing is wrong. Both public checks first scan the characters, then walk the
 * components, and report the first problem met. The relative check is the strict one: it refuses
 * drives, leading separators, "..", and empty or overlong parts. The destination check accepts
 * absolute paths and a drive, and tests its components for device names only.
 */
#include "builder/windows_names.h"

#include <algorithm>
#include <array>

namespace tess::builder {
namespace {

constexpr size_t kMaxComponent = 255;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Maps ASCII letters only, whatever the locale; other bytes compare as they are.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Upper(x) == Upper(y); });
}

// What Windows reads as a device whatever folder it stands in, also with an extension
// ("NUL.txt") and with blanks before the dot. COM and LPT take the digits 1 to 9 and
// the code page 1252 superscripts 1, 2 and 3.
std::string DeviceName(std::string_view component) {
  // The base ends at the first dot, so "nul.tar.gz" gives "nul" and "COM1 .log" gives "COM1" once
  // the blank is cut. The result keeps the caller's spelling for the message.
  std::string_view base = component.substr(0, component.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN",    "AUX",
                                                               "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view device : kDevices) {
    if (EqualsIgnoringCase(base, device)) return std::string(base);
  }
  if (base.size() == 4 && (EqualsIgnoringCase(base.substr(0, 3), "COM") ||
                           EqualsIgnoringCase(base.substr(0, 3), "LPT"))) {
    // Where char is signed, 0xB9 would be negative and never match without the cast.
    const unsigned char n = static_cast<unsigned char>(base[3]);
    if ((n >= '1' && n <= '9') || n == 0xB9 || n == 0xB2 || n == 0xB3) return std::string(base);
  }
  return "";
}

// A character no Windows file name may hold; the colon is judged by the callers.
std::string CharacterProblem(char c) {
  // The cast keeps bytes from 0x80 up from counting as control characters where char is signed.
  if (static_cast<unsigned char>(c) < 0x20) return "must not hold control characters";
  if (std::string_view("<>\"|?*").find(c) != std::string_view::npos) {
    return std::string("must not hold the character '") + c + "'";
  }
  return "";
}

std::string DeviceProblem(std::string_view component) {
  const std::string device = DeviceName(component);
  return device.empty() ? "" : "must not use the device name '" + device + "'";
}

// Calls check on each component between separators; stops at the first problem.
template <typename Check>
std::string EachComponent(std::string_view path, Check&& check) {
  size_t start = 0;
  // The test is <= so that the empty part after a trailing separator is seen too: "a\" yields "a",
  // then "" with last set. An empty path yields one empty last part. The loop ends because start
  // passes the size once end has reached it.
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
  if (!name.empty() && IsSeparator(name.front())) {
    return "must be relative to its folder, not an absolute path";
  }
  // Tested before the colon scan so that "C:x" gets the message about drives, while "ab:c" gets
  // the one about colons.
  if (name.size() >= 2 && name[1] == ':') return "must not name a drive";
  for (char c : name) {
    if (c == ':') return "must not hold a colon";
    std::string problem = CharacterProblem(c);
    if (!problem.empty()) return problem;
  }
  return EachComponent(name, [](std::string_view part, bool last) -> std::string {
    // "." and ".." come before the test for a final dot, which would otherwise catch them with a
    // less fitting message; the empty test must precede part.back().
    if (part == "..") return "must stay inside its folder ('..' climbs out of it)";
    if (part == ".") return "must not use '.' as a folder name";
    if (part.empty())
      return last ? "must end with a file name" : "must not hold an empty folder name";
    if (part.back() == '.' || part.back() == ' ') {
      return "must not end a name with a dot or a blank ('" + std::string(part) + "')";
    }
    if (part.size() > kMaxComponent) return "must not hold a name longer than 255 characters";
    return DeviceProblem(part);
  });
}

std::string DestinationPathProblem(std::string_view path) {
  std::string_view rest = path;
  // "\\?\" only tells Windows to take the path as it is; "\\.\" opens devices.
  if (rest.starts_with("\\\\?\\")) rest.remove_prefix(4);
  if (path.starts_with("\\\\.\\")) return "must not name a device path ('\\\\.\\')";
  // Only a letter followed by a colon counts as a drive. It is cut off so that the scan below can
  // refuse any colon left: "C:\a" passes, "C:\a:b" does not.
  if (rest.size() >= 2 && rest[1] == ':' && Upper(rest[0]) >= 'A' && Upper(rest[0]) <= 'Z') {
    rest.remove_prefix(2);
  }
  for (char c : rest) {
    if (c == ':') return "must not hold a colon other than the drive's";
    std::string problem = CharacterProblem(c);
    if (!problem.empty()) return problem;
  }
  // Empty parts, such as the one before the first separator of "\a", pass here because an empty
  // name matches no device.
  return EachComponent(rest, [](std::string_view part, bool) { return DeviceProblem(part); });
}

}  // namespace tess::builder
