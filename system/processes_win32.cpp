/*
 * Starts programs, opens files through the shell, shows an error box and reboots the machine, all
 * behind the ProcessLauncher interface. SystemProcessLauncher hands out one static instance. Start
 * turns its texts into wide strings, creates the process, waits for it through WaitFor if asked
 * and reports either a system error or an exit code. Restart holds the shutdown privilege just
 * while it asks for the reboot.
 */
#include <windows.h>
// clang-format off
#include <shellapi.h>
// clang-format on

#include <string>

#include "core/wide_text.h"
#include "system/processes.h"

namespace tess {
namespace {

void PumpPendingMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Waits for the process; with pump, the thread's window messages are handled as they
// arrive, so the engine's windows stay responsive.
void WaitFor(HANDLE process, bool pump) {
  if (!pump) {
    WaitForSingleObject(process, INFINITE);
    return;
  }
  for (;;) {
    // With one handle, WAIT_OBJECT_0 means the process ended and WAIT_OBJECT_0 + 1 that messages
    // are queued. A failed wait gives another value and ends the loop too, so it cannot spin.
    DWORD r = MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT);
    if (r != WAIT_OBJECT_0 + 1) return;
    PumpPendingMessages();
  }
}

bool SetShutdownPrivilege(HANDLE token, bool enable) {
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
  if (!LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
    return false;
  }
  return AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) != 0;
}

class Win32ProcessLauncher : public ProcessLauncher {
 public:
  ProcessOutcome Start(const ProcessStart& start, bool wait, bool pump) override {
    ProcessOutcome outcome;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    if (start.show != kShowDefault) {
      startup.dwFlags = STARTF_USESHOWWINDOW;
      startup.wShowWindow = static_cast<WORD>(start.show);
    }
    std::wstring application = ToWideText(start.application);
    // CreateProcessW may write into the command line buffer.
    std::wstring command = ToWideText(start.command_line);
    std::wstring directory = ToWideText(start.working_dir);
    PROCESS_INFORMATION info = {};
    SetLastError(0);
    BOOL created =
        CreateProcessW(application.empty() ? nullptr : application.c_str(), command.data(), nullptr,
                       nullptr, start.inherit_handles, start.creation_flags, nullptr,
                       directory.empty() ? nullptr : directory.c_str(), &startup, &info);
    if (!created) {
      outcome.error = GetLastError();
      // A failed start has to carry a nonzero error. The reset before CreateProcessW keeps a stale
      // code from being taken for its own.
      if (outcome.error == 0) outcome.error = ERROR_FILE_NOT_FOUND;
      return outcome;
    }
    if (wait) {
      WaitFor(info.hProcess, pump);
      DWORD code = 0;
      if (GetExitCodeProcess(info.hProcess, &code)) {
        outcome.exit_code_read = true;
        outcome.exit_code = code;
      }
    }
    // Both handles belong to the caller of CreateProcessW; closing them leaves a process that was
    // not waited for running.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return outcome;
  }

  void ShowFailure(const String& text) override {
    MessageBoxW(nullptr, ShownWideText(text).c_str(), L"Error", MB_OK | MB_ICONERROR);
  }

  // Returns ShellExecuteW's pseudo-handle as a number: above 32 means success, lower values name
  // the error. Empty parameters, directory or verb are passed as null, which selects the defaults.
  intptr_t ShellOpen(const String& file, const String& parameters, const String& directory,
                     const String& verb, int show) override {
    std::wstring p = ToWideText(parameters), d = ToWideText(directory), v = ToWideText(verb);
    SetLastError(0);
    HINSTANCE result =
        ShellExecuteW(nullptr, v.empty() ? nullptr : v.c_str(), ToWideText(file).c_str(),
                      p.empty() ? nullptr : p.c_str(), d.empty() ? nullptr : d.c_str(), show);
    return reinterpret_cast<intptr_t>(result);
  }

  bool Restart() override {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
      token = nullptr;
    }
    if (token) SetShutdownPrivilege(token, true);
    // Planned; major reason application; minor reason installation.
    BOOL done = ExitWindowsEx(EWX_REBOOT | EWX_FORCEIFHUNG, 0x80040002);
    // Saved before the privilege is turned off and the token closed, since those calls can
    // overwrite the error the caller reads.
    DWORD error = GetLastError();
    if (token) {
      SetShutdownPrivilege(token, false);
      CloseHandle(token);
    }
    SetLastError(error);
    return done != 0;
  }
};

}  // namespace

ProcessLauncher& SystemProcessLauncher() {
  static Win32ProcessLauncher launcher;
  return launcher;
}

}  // namespace tess
