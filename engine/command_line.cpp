#include "engine/command_line.h"

#include <string>

#include "core/fatal.h"
#include "system/path.h"

namespace tess {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Removes one pair of surrounding double quotes.
String Unquoted(String value) {
  value.Unwrap('"');
  return value;
}

// The value of /r: and /b1: to /b3:, after the prefix and its opening quote: the
// closing quote goes and backquotes stand for double quotes.
String QuotedSwitchValue(const String& atom, int32_t prefix_length) {
  String value = atom.Mid(prefix_length + 1);
  value.RemoveTrailing('"');
  value.ReplaceAll("`", "\"");
  return value;
}

bool HasQuotedValue(const String& atom, const char* prefix) {
  String with_quote = String(prefix) + '"';
  return atom.StartsWithNoCase(with_quote.c_str());
}

}  // namespace

Array<String> SplitCommandLineAtoms(const String& text) {
  Array<String> atoms;
  const char* p = text.c_str();
  const char* end = p + text.length();
  while (static_cast<int32_t>(atoms.size()) < kMaxCommandLineAtoms) {
    while (p < end && IsBlank(*p)) ++p;
    // Built in a std::string: an atom may be a megabyte long, and String grows by
    // small steps.
    std::string atom;
    while (p < end && !IsBlank(*p)) {
      if (*p != '"') {
        atom += *p++;
        continue;
      }
      // A quoted section runs to the next single quote; "" inside stands for one. The
      // section is kept in the atom with its quotes.
      ++p;
      atom += '"';
      while (p < end) {
        if (*p == '"') {
          if (p + 1 < end && p[1] == '"') {
            atom += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        atom += *p++;
      }
      atom += '"';
    }
    if (p < end) ++p;  // the blank that ended the atom
    if (atom.empty()) break;
    atoms.Add(String(atom));
  }
  return atoms;
}

CommandLineResult ParseCommandLine(const String& text) {
  CommandLineResult result;
  CommandLineOptions& o = result.options;
  for (const String& given : SplitCommandLineAtoms(text)) {
    if (!given.StartsWith('/') && !given.StartsWith('-')) {
      result.error = CommandLineResult::Error::kUnexpectedParameter;
      result.offending_atom = given;
      return result;
    }
    String atom = given.Mid(1);
    if (atom.EqualsNoCase("A")) {
      o.automatic = true;
    } else if (atom.StartsWithNoCase("D:")) {
      o.install_dir = Unquoted(atom.Mid(2));
    } else if (atom.StartsWithNoCase("N:")) {
      o.product_name = Unquoted(atom.Mid(2));
    } else if (atom.StartsWithNoCase("LANG:")) {
      o.language = Unquoted(atom.Mid(5));
    } else if (atom.EqualsNoCase("ALLUSERS") || atom.EqualsNoCase("CURRENTUSER")) {
      o.all_users = atom.EqualsNoCase("ALLUSERS");
      o.current_user = !o.all_users;
    } else if (atom.StartsWithNoCase("U")) {
      o.uninstall = true;
      String rest = atom.Mid(1);
      if (rest.StartsWith(':')) o.uninstall_product = Unquoted(rest.Mid(1));
    } else if (HasQuotedValue(atom, "R:")) {
      o.run_after_install = QuotedSwitchValue(atom, 2);
    } else if (HasQuotedValue(atom, "B1:") || HasQuotedValue(atom, "B2:") ||
               HasQuotedValue(atom, "B3:")) {
      int which = atom[1] - '1';
      String value = QuotedSwitchValue(atom, 3);
      value.ReplaceAll("~~", "\r\n");
      o.batch_additions[which].Append("\r\n");
      o.batch_additions[which].Append(value);
    } else if (atom.EqualsNoCase("MIN")) {
      o.start_minimized = true;
    } else if (!atom.empty()) {
      result.error = CommandLineResult::Error::kIllegalAtom;
      result.offending_atom = atom;
      return result;
    }
  }
  return result;
}

String UsageComplaint(const CommandLineResult& result) {
  switch (result.error) {
    case CommandLineResult::Error::kUnexpectedParameter:
      return String("Unexpected command line parameter:\n") + result.offending_atom;
    case CommandLineResult::Error::kIllegalAtom:
      return String("Illegal command line atom:\n") + result.offending_atom;
    case CommandLineResult::Error::kNone:
      break;
  }
  return String();
}

void StopWithUsage(const String& complaint, const String& program_file_name) {
  // Formatted into the fatal path's bounded buffer: a long atom is cut with the rest.
  FatalPrintf(
      "%s\r\n\r\nUsage:\r\n%s [/a] [/b1:\"commands\"] [/b2:\"commands\"] [/b3:\"commands\"] "
      "[/d:\"dir\"] [/n:\"name\"] [/u:\"name\"] [/r:\"program\"]\r\n\r\n/a                  "
      "\tAutomatic mode.\r\n/d:\"dir\"        \tOverride installation directory.\r\n"
      "/b1:\"commands\"\tAdd commands to the end of the Pre-Installation Batch.\r\n"
      "/b2:\"commands\"\tAdd commands to the end of the Post-Installation Batch.\r\n"
      "/b3:\"commands\"\tAdd commands to the end of the Installation-Exit Batch.\r\n"
      "/n:\"name\"\tOverride product name.\r\n/u:\"name\"\tUninstall product by name.\r\n"
      "/r:\"program\"\tRun the specified program after a successful installation.",
      complaint.c_str(), program_file_name.c_str());
}

String OwnPathFromCommandLine(const String& command_line, const String& module_path) {
  String text = command_line;
  text.Trim();
  if (text.empty()) return module_path;
  String path;
  if (text.StartsWith('"')) {
    for (int32_t i = 1; i < text.length(); ++i) {
      if (text[i] == '"') {
        if (text[i + 1] == '"') {
          path.Append('"');
          ++i;
          continue;
        }
        break;
      }
      path.Append(text[i]);
    }
  } else {
    int32_t space = text.FindByte(' ');
    path = space < 0 ? text : text.Left(space);
  }
  // An extension is a dot in the last path component.
  if (path.FindLastByte('.') <= LastSlashPosition(path)) path.Append(".EXE");
  return path;
}

}  // namespace tess
