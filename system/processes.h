// Starting other programs: command lines, documents through the shell, the command
// interpreter's path and the restart of the system.
//
// `ProcessLauncher` is the narrow seam to the operating system (CreateProcess and its
// wait, ShellExecute, ExitWindowsEx); `SystemProcessLauncher()` is the product on
// Windows, and `RecordingLauncher` (system/recording_launcher.h) plays it in tests. The
// decisions (which program a command line starts, its show and priority settings, the
// working directory, the result codes) are portable functions over that seam.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace tess {

class FileSystem;

// RunProcess flags.
enum RunFlags : uint32_t {
  kRunWait = 0x1,
  kRunNewConsole = 0x2,
  kRunIdlePriority = 0x4,
  kRunHighPriority = 0x8,  // wins over idle
  kRunHidden = 0x10,
  kRunMaximized = 0x20,  // wins over hidden and minimized
  kRunMinimized = 0x40,  // wins over hidden
  kRunShowFailure = 0x80,
  kRunPumpMessages = 0x100,
  kRunInheritHandles = 0x200,
  kRunInProgramFolder = 0x800,  // without a working directory: the program's folder
};

// RunProcess results besides an exit code.
constexpr uint32_t kRunNotStarted = 0x80000000u;
constexpr uint32_t kRunNoExitCode = 0x80000001u;  // started, not waited for (or unreadable)

// Show commands (the system's SW_ values) and creation flags used by the launcher.
constexpr int kShowDefault = -1;  // no show setting in the startup information
constexpr int kShowHide = 0;
constexpr int kShowNormal = 1;
constexpr int kShowMinimize = 6;
constexpr int kShowMaximized = 3;
constexpr uint32_t kCreateNewConsole = 0x10;
constexpr uint32_t kNormalPriority = 0x20;
constexpr uint32_t kIdlePriority = 0x40;
constexpr uint32_t kHighPriority = 0x80;

// One process start, fully decided.
struct ProcessStart {
  // The program file to run; empty leaves finding it to the system, which then reads
  // the program from the command line.
  String application;
  String command_line;
  String working_dir;  // empty: the engine's current directory
  int show = kShowDefault;
  uint32_t creation_flags = kNormalPriority;
  bool inherit_handles = false;
};

// What the launcher reports about one start.
struct ProcessOutcome {
  uint32_t error = 0;  // system error code; 0 when the process was started
  bool exit_code_read = false;
  uint32_t exit_code = 0;
};

class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;
  // Starts the process; with wait, waits for its end (handling the engine's window
  // messages meanwhile when pump is set) and reads its exit code.
  virtual ProcessOutcome Start(const ProcessStart& start, bool wait, bool pump) = 0;
  // The "Unable to create process" box.
  virtual void ShowFailure(const String& text) = 0;
  // ShellExecute's value (above 32 on success); the texts are engine texts.
  virtual intptr_t ShellOpen(const String& file, const String& parameters, const String& directory,
                             const String& verb, int show) = 0;
  // Restarts the system with the shutdown privilege enabled for the call.
  virtual bool Restart() = 0;
};

// The running system's launcher (on the host: one that starts nothing).
ProcessLauncher& SystemProcessLauncher();

// --- Decisions, portable.

// Show command and creation flags for a set of RunProcess flags.
int ShowCommandFor(uint32_t flags);
uint32_t CreationFlagsFor(uint32_t flags);

// The program a command line names, as a full path to hand to the system, so that an
// unquoted path with blanks never lets the system try its shorter prefixes (a planted
// "C:\Program.exe" for "C:\Program Files\..."): a quoted first part is taken as it is;
// otherwise the whole text (as given or with ".exe" added) or else the longest prefix
// ending at a blank that is an existing file as given. Names without a path are left
// to the system's search: empty then, and empty when nothing is found.
String ProgramOfCommandLine(FileSystem& fs, const String& command_line);

// The folder of the program (without a trailing backslash); empty for a bare name.
String ProgramFolder(const String& program);

// Decides the start of a RunProcess call. False when the command must not be started:
// an unquoted absolute path with blanks none of whose prefixes is an existing program,
// which the system would otherwise search prefix by prefix.
bool PlanProcessStart(FileSystem& fs, const String& command_line, uint32_t flags,
                      const String& working_dir, ProcessStart* start);

// Runs a command line: the exit code when waited for, kRunNoExitCode when started
// without waiting (or its exit code could not be read), kRunNotStarted when it did not
// start. The system error is left set in fs.
uint32_t RunProcess(FileSystem& fs, ProcessLauncher& launcher, const String& command_line,
                    uint32_t flags, const String& working_dir);
uint32_t RunProcess(const String& command_line, uint32_t flags, const String& working_dir);

// Opens a document or program through the shell; false when the shell refuses it (its
// error left set). There is no second attempt with elevation: a refused open is final.
bool OpenDocument(FileSystem& fs, ProcessLauncher& launcher, const String& file,
                  const String& parameters, const String& directory, const String& verb, int show);
bool OpenDocument(const String& file);

// The system error that a shell open's result of 32 or less stands for: the shell
// answers with its own codes (31: no program is associated with the file), and what it
// leaves as the thread's last error can be unrelated; last_error counts only where the
// result itself names no cause (0: out of memory or resources).
uint32_t ShellOpenError(intptr_t result, uint32_t last_error);

// The command interpreter: System32's cmd.exe on NT; the expanded COMSPEC on the old
// systems (else "command.com"), whose interpreter is found that way.
String CommandInterpreterFor(bool nt, const String& system_dir, const String& comspec);
String CommandInterpreter();

// A program of the system folder by its full path ("regsvr32.exe", "notepad.exe").
String SystemProgram(const char* file_name);

bool RestartSystem();

}  // namespace tess
