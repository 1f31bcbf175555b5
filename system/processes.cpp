#include "system/processes.h"

#include "system/file_layer.h"
#include "system/path.h"
#include "system/path_variables.h"

namespace tess {
namespace {

// A directory does not count, so for "C:\app\tool" a folder of that name is passed over and
// "C:\app\tool.exe" can still be found.
bool IsProgramFile(FileSystem& fs, const String& path) {
  uint32_t attributes = 0;
  return fs.GetAttributes(path, &attributes) == 0 && (attributes & kAttrDirectory) == 0;
}

// The existing file that `candidate` names, as given or (with_extension) with ".exe"
// added; empty when none.
String ExistingProgram(FileSystem& fs, String candidate, bool with_extension) {
  candidate.TrimEnd();
  // A bare or relative name is left to the system's own search.
  if (candidate.empty() || !IsAbsolutePath(candidate)) return String();
  if (IsProgramFile(fs, candidate)) return candidate;
  if (!with_extension) return String();
  String completed = candidate + ".exe";
  return IsProgramFile(fs, completed) ? completed : String();
}

bool StartsUnquotedAbsolute(const String& text) {
  return !text.StartsWith('"') && IsAbsolutePath(text);
}

}  // namespace

// The order of the tests sets the precedence: hidden with minimized (0x50) gives kShowMinimize.
int ShowCommandFor(uint32_t flags) {
  if (flags & kRunMaximized) return kShowMaximized;
  if (flags & kRunMinimized) return kShowMinimize;
  if (flags & kRunHidden) return kShowHide;
  return kShowDefault;
}

uint32_t CreationFlagsFor(uint32_t flags) {
  uint32_t creation = kNormalPriority;
  if (flags & kRunNewConsole) creation |= kCreateNewConsole;
  if (flags & kRunHighPriority) {
    creation |= kHighPriority;
  } else if (flags & kRunIdlePriority) {
    creation |= kIdlePriority;
  }
  return creation;
}

String ProgramOfCommandLine(FileSystem& fs, const String& command_line) {
  String text = command_line;
  text.TrimStart();
  if (text.StartsWith('"')) {
    // Searching from 1 skips the opening quote. Without a closing quote the result is empty;
    // otherwise end - 1 is the length between the two.
    int32_t end = text.FindByte('"', 1);
    return end < 0 ? String() : ExistingProgram(fs, text.Mid(1, end - 1), true);
  }
  // Longest first: the whole text, then every prefix that ends before a blank. Only the
  // whole text gets ".exe" added: a shorter prefix completed that way is exactly what a
  // planted "C:\Program.exe" would answer to.
  if (String whole = ExistingProgram(fs, text, true); !whole.empty()) return whole;
  // For "C:\Tools\run.exe /s now" this tries "C:\Tools\run.exe /s", then "C:\Tools\run.exe". Going
  // from the end backwards makes the longest existing file win.
  for (int32_t end = text.length() - 1; end > 0; --end) {
    if (text[end] != ' ' && text[end] != '\t') continue;
    if (String program = ExistingProgram(fs, text.Left(end), false); !program.empty()) {
      return program;
    }
  }
  return String();
}

String ProgramFolder(const String& program) {
  int32_t slash = program.FindLastByte('\\');
  if (slash < 0) return String();
  String folder = program.Left(slash);
  // "C:\setup.exe" leaves "C:", which Windows reads as the current directory on that drive, so the
  // backslash is put back to mean the root.
  if (folder.length() == 2 && folder[1] == ':') folder += "\\";
  return folder;
}

bool PlanProcessStart(FileSystem& fs, const String& command_line, uint32_t flags,
                      const String& working_dir, ProcessStart* start) {
  *start = ProcessStart();
  start->command_line = command_line;
  start->working_dir = working_dir;
  start->show = ShowCommandFor(flags);
  start->creation_flags = CreationFlagsFor(flags);
  start->inherit_handles = (flags & kRunInheritHandles) != 0;
  start->application = ProgramOfCommandLine(fs, command_line);
  String trimmed = command_line;
  trimmed.TrimStart();
  // Only an unquoted absolute path with a blank is refused, since the system would guess at where
  // its program name ends. A bare name, a quoted path or "C:\missing.exe" goes on to the launcher,
  // which reports its own error.
  if (start->application.empty() && StartsUnquotedAbsolute(trimmed) &&
      (trimmed.FindByte(' ') >= 0 || trimmed.FindByte('\t') >= 0)) {
    return false;
  }
  // A directory given by the caller takes priority, and a program left to the system's search has
  // no known folder to use.
  if ((flags & kRunInProgramFolder) && working_dir.empty() && !start->application.empty()) {
    String folder = ProgramFolder(start->application);
    if (!folder.empty() && FolderExists(fs, folder)) start->working_dir = folder;
  }
  return true;
}

uint32_t RunProcess(FileSystem& fs, ProcessLauncher& launcher, const String& command_line,
                    uint32_t flags, const String& working_dir) {
  fs.SetLastError(0);
  // An empty command line returns kRunNotStarted with the last error still zero, and no failure
  // box is shown.
  if (command_line.empty()) return kRunNotStarted;
  ProcessStart start;
  ProcessOutcome outcome;
  if (PlanProcessStart(fs, command_line, flags, working_dir, &start)) {
    outcome = launcher.Start(start, (flags & kRunWait) != 0, (flags & kRunPumpMessages) != 0);
  } else {
    // A refused plan takes the same failure route as a launcher error, including the optional box.
    outcome.error = syserr::kFileNotFound;
  }
  if (outcome.error != 0) {
    if (flags & kRunShowFailure)
      launcher.ShowFailure("Unable to create process:\r\n" + command_line);
    // Set after the box, so that showing it cannot replace the error the caller reads.
    fs.SetLastError(outcome.error);
    return kRunNotStarted;
  }
  if (!(flags & kRunWait) || !outcome.exit_code_read) return kRunNoExitCode;
  return outcome.exit_code;
}

uint32_t RunProcess(const String& command_line, uint32_t flags, const String& working_dir) {
  return RunProcess(SystemFileSystem(), SystemProcessLauncher(), command_line, flags, working_dir);
}

bool OpenDocument(FileSystem& fs, ProcessLauncher& launcher, const String& file,
                  const String& parameters, const String& directory, const String& verb, int show) {
  if (file.empty()) {
    fs.SetLastError(syserr::kInvalidName);
    return false;
  }
  fs.SetLastError(0);
  intptr_t result = launcher.ShellOpen(file, parameters, directory, verb, show);
  if (result <= 32) {
    fs.SetLastError(ShellOpenError(result, fs.LastError()));
    return false;
  }
  fs.SetLastError(0);
  return true;
}

uint32_t ShellOpenError(intptr_t result, uint32_t last_error) {
  constexpr uint32_t kNotEnoughMemory = 8, kSharingViolation = 32, kNoAssociation = 1155,
                     kDdeFailed = 1156, kDllNotFound = 1157;
  switch (result) {
    case 0:
      return last_error != 0 ? last_error : kNotEnoughMemory;
    case 26:  // sharing violation
      return kSharingViolation;
    case 27:  // incomplete association
    case 31:  // no association
      return kNoAssociation;
    case 28:  // DDE timed out
    case 29:  // DDE failed
    case 30:  // DDE busy
      return kDdeFailed;
    case 32:  // a DLL was not found
      return kDllNotFound;
    default:  // 2, 3, 5, 8, 11: the system's own codes
      return result > 0 ? static_cast<uint32_t>(result) : last_error;
  }
}

bool OpenDocument(const String& file) {
  return OpenDocument(SystemFileSystem(), SystemProcessLauncher(), file, String(), String(),
                      String(), kShowNormal);
}

// On NT the system folder takes precedence over comspec, so a changed environment variable cannot
// redirect the interpreter while that folder is known.
String CommandInterpreterFor(bool nt, const String& system_dir, const String& comspec) {
  if (nt && !system_dir.empty()) return JoinPath(system_dir, "cmd.exe");
  String expanded = comspec;
  expanded.Trim();
  if (!expanded.empty()) return expanded;
  return nt ? String("cmd.exe") : String("command.com");
}

String CommandInterpreter() {
  SystemFacts& facts = DefaultSystemFacts();
  String comspec;
  if (!facts.IsNtFamily() && !facts.ExpandEnvironment("%comspec%", &comspec)) comspec.Clear();
  // Environment expansion leaves an undefined name as it stands, so getting "%comspec%" back means
  // the variable is not set.
  if (comspec.EqualsNoCase("%comspec%")) comspec.Clear();
  return CommandInterpreterFor(facts.IsNtFamily(), facts.SystemDirectory(), comspec);
}

// If the system folder is unknown, the bare name is returned and finding the program is left to
// whoever starts it.
String SystemProgram(const char* file_name) {
  String folder = DefaultSystemFacts().SystemDirectory();
  return folder.empty() ? String(file_name) : JoinPath(folder, file_name);
}

bool RestartSystem() { return SystemProcessLauncher().Restart(); }

}  // namespace tess
