/*
 * Turns the text log of one sandboxed step into a list of attempts, each with a kind and a
 * readable description. FindOutsideAttempts takes the log line by line and recognises a line by
 * its marker: the step's own mark, Wine's process trace or its failed-open warning. Quoted paths
 * go through WineTraceString, which undoes Wine's escapes, and LeavesPrefix then drops those that
 * stay on drive C:. Nothing is kept between calls, and paths and command lines have their control
 * characters escaped before they enter the list.
 */
#include "builder/sandbox/outside_attempts.h"

#include <cstdio>

#include "builder/sandbox/confined_step.h"

namespace tess::builder {
namespace {

// Control characters come out as visible text, so a newline adds the four characters \x0A. Three
// bytes are the longest form here, which is enough because callers pass a single byte or a value
// of at most four hex digits: 0x00E9 gives C3 A9.
void AppendUtf8(unsigned code, std::string* out) {
  if (code < 0x20 || code == 0x7f) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
    *out += escaped;
  } else if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Lower(s[i]) != Lower(prefix[i])) return false;
  return true;
}

// What a status of a failed open means, for the common ones.
std::string StatusWords(std::string_view status) {
  if (status == "c0000022") return "access denied";
  if (status == "c0000034") return "not found";
  if (status == "c000003a") return "no such folder or drive";
  if (status == "c00000a2") return "read-only";
  return "status " + std::string(status);
}

// The text after a marker in a line, as Wine quotes it: "" when the line has none.
bool QuotedAfter(std::string_view line, std::string_view marker, std::string* text, size_t* end) {
  const size_t at = line.find(marker);
  if (at == std::string_view::npos) return false;
  const size_t quote = at + marker.size();
  if (quote >= line.size() || line[quote] != '"') return false;
  *text = WineTraceString(line, quote, end);
  return true;
}

// A raw control byte never reaches the report: a terminal would act on it.
std::string WithoutControls(std::string_view text) {
  std::string shown;
  // The bytes are taken as unsigned: where char is signed, a UTF-8 byte such as 0xC3 would be
  // negative and be treated as a control character.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      AppendUtf8(c, &shown);
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

}  // namespace

std::string WineTraceString(std::string_view line, size_t quote, size_t* end) {
  std::string text;
  size_t i = quote + 1;
  for (; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] != '\\' || i + 1 >= line.size()) {
      text += line[i];
      continue;
    }
    const char next = line[++i];
    if (next == 'n') {
      AppendUtf8('\n', &text);
    } else if (next == 'r') {
      AppendUtf8('\r', &text);
    } else if (next == 't') {
      AppendUtf8('\t', &text);
    } else if (next == 'x' || next == 'u') {
      unsigned code = 0;
      size_t digits = 0;
      while (digits < 4 && i + 1 < line.size() && HexDigit(line[i + 1]) >= 0) {
        code = code * 16 + static_cast<unsigned>(HexDigit(line[++i]));
        ++digits;
      }
      AppendUtf8(code, &text);
    } else {
      text += next;
    }
  }
  // Index of the closing quote, or line.size() when the quote never closes; both are valid starts
  // for substr.
  if (end) *end = i;
  return WithoutControls(text);
}

bool LeavesPrefix(const std::string& path) {
  std::string_view p = path;
  bool nt_prefix = false;
  // The prefix comes off first, as "\\?\C:\x" would otherwise look like a network share below. It
  // also decides what "unix\" and "unc\" mean: after a prefix they leave C:, without one they are
  // ordinary relative folders.
  for (std::string_view prefix : {"\\\\?\\", "\\??\\"}) {
    if (StartsWithNoCase(p, prefix)) {
      p.remove_prefix(prefix.size());
      nt_prefix = true;
      break;
    }
  }
  if (StartsWithNoCase(p, "unix\\") || StartsWithNoCase(p, "unc\\")) return nt_prefix;
  if (p.size() >= 2 && p[1] == ':' &&
      ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z')))
    return Lower(p[0]) != 'c';
  // A network share ("\\server\share"), not a device ("\\.\pipe").
  return !nt_prefix && StartsWithNoCase(p, "\\\\") && !StartsWithNoCase(p, "\\\\.\\");
}

std::vector<OutsideAttempt> FindOutsideAttempts(std::string_view log) {
  std::vector<OutsideAttempt> attempts;
  auto add = [&](OutsideAttempt a) {
    for (const OutsideAttempt& seen : attempts)
      if (seen == a) return;
    attempts.push_back(std::move(a));
  };
  while (!log.empty()) {
    const size_t newline = log.find('\n');
    const std::string_view line = log.substr(0, newline);
    log.remove_prefix(newline == std::string_view::npos ? log.size() : newline + 1);
    std::string path, command;
    size_t end = 0;
    if (line.rfind(kStepMark, 0) == 0) {
      const std::string_view said = line.substr(std::string_view(kStepMark).size());
      if (said.rfind("wrote ", 0) == 0) {
        // The step writes the path as it is, so it is escaped here; quoted traces come out of
        // WineTraceString already escaped.
        add({"wrote", WithoutControls(said.substr(6))});
      }
    } else if (QuotedAfter(line, ":trace:process:NtCreateUserProcess L", &path, &end)) {
      // The search for the command line starts at the closing quote of the path, so text inside
      // the path cannot match its marker.
      if (LeavesPrefix(path) && QuotedAfter(line.substr(end), " cmdline L", &command, &end))
        add({"program", command});
    } else if (QuotedAfter(line, ":warn:file:CreateFileW Unable to create file L", &path, &end)) {
      if (!LeavesPrefix(path)) continue;
      const std::string_view rest = line.substr(end);
      // The eight characters after the marker are the code: "(status c0000022)" gives "access
      // denied".
      const size_t status = rest.find("(status ");
      add({"refused",
           path + " (" +
               (status == std::string_view::npos ? std::string("failed")
                                                 : StatusWords(rest.substr(status + 8, 8))) +
               ")"});
    }
  }
  return attempts;
}

}  // namespace tess::builder
