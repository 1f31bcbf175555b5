// Processes the driver starts: with an exact command line, and their full exit codes.
#pragma once

#include <windows.h>

#include <map>
#include <string>

namespace tess::driver {

class Processes {
 public:
  ~Processes();

  // Starts `command_line` exactly as given (CreateProcessW without an application
  // name, so the program is the command line's first token). Returns the process id,
  // or 0 with `error` set.
  DWORD Start(const std::wstring& command_line, const std::wstring& directory, std::string* error);

  // The process's handle, or nothing when the driver did not start it.
  HANDLE Handle(DWORD pid) const;

  // Waits up to `timeout_ms` for the process to end: true with its full 32-bit exit
  // code, false when it still runs.
  bool WaitExit(DWORD pid, DWORD timeout_ms, DWORD* exit_code) const;

  bool Kill(DWORD pid, UINT exit_code);

 private:
  std::map<DWORD, HANDLE> handles_;
};

}  // namespace tess::driver
