/*
 * Builds the text of a batch file and the command line that runs it, without touching the disk.
 * ComposeBatchFile joins the echo line, one BatchSetLine for each entry of BatchVariables and the
 * commands. All of it is brought to unmarked UTF-8 first, because InterpreterBytes converts the
 * finished text in one go. The functions share no state, so the caller sets the order: filter the
 * commands, compose, then convert.
 */
#include "install/batch_file.h"

#include <cstring>

#include "system/path.h"
#include "system/path_variables.h"

namespace tess {
namespace {

// The path variables handed to every batch, in file order, after InstallDir,
// InstallDrive and Bits.
constexpr const char* kBatchVariableNames[] = {
    "UninstallDir",      "SharedDir",        "InstallerFilepath", "InstallerDir",
    "InstallerFilename", "InstallerDrive",   "SystemDir",         "DeviceDir",
    "MediaDir",          "FavoritesDir",     "FavoritesAllDir",   "FontDir",
    "DesktopDir",        "DesktopAllDir",    "DocumentDir",       "DocumentAllDir",
    "ProductName",       "ProgramsDir",      "StartMenuDir",      "StartMenuAllDir",
    "SMProgramsDir",     "SMProgramsAllDir", "StartupDir",        "StartupAllDir",
    "BootDrive",         "CommonDir",        "Inetpub",           "AppDataDir",
    "AppDataAllDir",     "Version",          "OldVersion",
};

constexpr int kCodePageOem = 1;  // the system's OEM code page

// The installer's drive has its own accessor. Other names are wrapped in percent signs and looked
// up without regard to case, so "FontDir" is searched as "%FontDir%". A name not in the table
// gives an empty value, and its SET line is still written.
String VariableValue(PathVariables& variables, const char* name) {
  if (std::strcmp(name, "InstallerDrive") == 0) {
    const char letter = variables.InstallerDrive();
    return letter ? String(&letter, 1) + ":" : String();
  }
  String marked = String("%") + name + "%";
  for (int i = 0; i < kPathVariableCount; ++i) {
    if (marked.EqualsNoCase(kPathVariableNames[i])) return variables.Value(i);
  }
  return String();
}

// Marking first and then dropping the marker brings both kinds of engine text, ANSI and "|" with
// UTF-8, to the same plain UTF-8.
String Utf8Of(const String& text) { return WithoutMarker(ToMarkedUtf8(text)); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The line's text without its line end.
bool IsPauseLine(String line) {
  line.Trim();
  if (line.StartsWith('@')) {
    line = line.Mid(1);
    // The second trim allows blanks after the "@": " @ Pause " becomes "@ Pause", then "Pause",
    // and matches. "PAUSE >nul" does not match and stays in the batch.
    line.Trim();
  }
  return line.EqualsNoCase("PAUSE");
}

}  // namespace

Vector<BatchVariable> BatchVariables(PathVariables& variables, const String& directory,
                                     bool windows_64bit) {
  Vector<BatchVariable> out;
  if (!directory.empty()) {
    out.push_back({"InstallDir", directory});
    // The marker has to go first, or "|" would stand where the drive letter is expected. A
    // directory without a drive letter still gets an InstallDrive entry, with an empty value.
    const char letter = DriveLetterOf(WithoutMarker(directory));
    out.push_back({"InstallDrive", letter ? String(&letter, 1) + ":" : String()});
  }
  out.push_back({"Bits", windows_64bit ? "64" : "32"});
  for (const char* name : kBatchVariableNames)
    out.push_back({name, VariableValue(variables, name)});
  return out;
}

bool IsBlankBatchText(const String& text) {
  for (int32_t i = 0; i < text.length(); ++i) {
    const char c = text[i];
    if (!IsBlank(c) && c != '\r' && c != '\n') return false;
  }
  return true;
}

String DropPauseLines(const String& text) {
  String out;
  int32_t start = 0;
  while (start < text.length()) {
    int32_t end = start;
    while (end < text.length() && text[end] != '\r' && text[end] != '\n') ++end;
    int32_t next = end;
    // The two tests in this order take CR LF, a lone CR or a lone LF as one line end. At the end
    // of the text neither applies, and next stays equal to end.
    if (next < text.length() && text[next] == '\r') ++next;
    if (next < text.length() && text[next] == '\n') ++next;
    // The test sees the line without its end, but the copy runs up to next, so a kept line keeps
    // the line end it had.
    if (!IsPauseLine(text.Mid(start, end - start))) out += text.Mid(start, next - start);
    start = next;
  }
  return out;
}

String WithCrLfLineEnds(const String& text) {
  String out;
  for (int32_t i = 0; i < text.length(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      // Skipping the LF of a pair keeps it from counting as a second line end: "a\rb\r\nc" becomes
      // "a\r\nb\r\nc\r\n".
      if (i + 1 < text.length() && text[i + 1] == '\n') ++i;
      out += "\r\n";
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  // Empty text stays empty and gets no line end.
  if (!out.empty() && !out.EndsWith("\r\n")) out += "\r\n";
  return out;
}

String BatchSetLine(const char* name, const String& value, bool quoted) {
  String clean;
  const String utf8 = Utf8Of(value);
  for (int32_t i = 0; i < utf8.length(); ++i) {
    const char c = utf8[i];
    // A quote would close the quoted form early, and a line end would turn the rest of the value
    // into a command. Looking at single bytes is enough, since the bytes of a multi-byte UTF-8
    // character are never ASCII.
    if (c == '"' || c == '\r' || c == '\n') continue;
    if (quoted && c == '%') clean += '%';
    clean += c;
  }
  return quoted ? String::Format("SET \"%s=%s\"\r\n", name, clean.c_str())
                : String::Format("SET %s=%s\r\n", name, clean.c_str());
}

String ComposeBatchFile(const Vector<BatchVariable>& variables, const String& commands,
                        bool quoted) {
  String out = "@echo off\r\n";
  for (const BatchVariable& v : variables) out += BatchSetLine(v.name, v.value, quoted);
  out += Utf8Of(WithCrLfLineEnds(commands));
  return out;
}

String InterpreterBytes(const String& utf8) {
  String wide, oem;
  if (utf8.empty() || !String::ToWide(utf8.data(), utf8.length(), kCodePageUtf8, wide)) return utf8;
  const auto* units = reinterpret_cast<const char16_t*>(wide.data());
  // The wide string holds UTF-16 units as bytes, hence half its length. If either conversion
  // fails, the UTF-8 goes out unchanged.
  if (!String::FromWide(units, wide.length() / 2, kCodePageOem, "?", oem)) return utf8;
  return oem;
}

String BatchCommandLine(const String& interpreter_path, const String& batch_path,
                        const String& output_path, bool nt) {
  // One UTF-8 text as soon as one part needs it.
  const bool marked =
      interpreter_path.StartsWith('|') || batch_path.StartsWith('|') || output_path.StartsWith('|');
  // The marker applies to the whole command, so marked and ANSI parts cannot be mixed. Each part
  // loses its own marker here, and a single "|" goes in front of the command.
  const String interpreter = marked ? Utf8Of(interpreter_path) : interpreter_path;
  const String batch_file = marked ? Utf8Of(batch_path) : batch_path;
  const String output_file = marked ? Utf8Of(output_path) : output_path;
  String command = marked ? String("|") : String();
  command += String::Format("\"%s\" /e:%d /c ", interpreter.c_str(), 10000);
  if (!nt) {
    command += batch_file;
    if (!output_file.empty()) command += " > " + output_file;
    return command;
  }
  // Two quotes open here, the outer one and the path's own. With output the part after /c reads
  // ""C:\a b\x.bat" > "C:\a b\x.log"", and once cmd drops the outer pair, both paths are still
  // quoted.
  command += "\"\"" + batch_file + "\"";
  if (!output_file.empty()) command += " > \"" + output_file + "\"";
  command += "\"";
  return command;
}

}  // namespace tess
