/*
 * Starts processes and keeps their handles in a map by process id, so waits and kills work only on
 * ids that Start returned. An open handle keeps the exit code readable after the process has
 * ended. The destructor closes the handles but does not end the processes.
 */
#include "tests/driver/processes.h"

#include <vector>

namespace tess::driver {

Processes::~Processes() {
  for (auto& [pid, handle] : handles_) CloseHandle(handle);
}

DWORD Processes::Start(const std::wstring& command_line, const std::wstring& directory,
                       std::string* error) {
  // CreateProcessW may write into the command line buffer.
  std::vector<wchar_t> buffer(command_line.begin(), command_line.end());
  buffer.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  // No handles inherited: the started program must not hold the driver's pipes open.
  if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      directory.empty() ? nullptr : directory.c_str(), &startup, &info)) {
    *error = "CreateProcessW failed with error " + std::to_string(GetLastError());
    return 0;
  }
  CloseHandle(info.hThread);
  // While this handle is open the system cannot give the id to another process, so the key stays
  // unique.
  handles_[info.dwProcessId] = info.hProcess;
  return info.dwProcessId;
}

HANDLE Processes::Handle(DWORD pid) const {
  auto it = handles_.find(pid);
  return it == handles_.end() ? nullptr : it->second;
}

bool Processes::WaitExit(DWORD pid, DWORD timeout_ms, DWORD* exit_code) const {
  HANDLE handle = Handle(pid);
  if (!handle || WaitForSingleObject(handle, timeout_ms) != WAIT_OBJECT_0) return false;
  return GetExitCodeProcess(handle, exit_code) != FALSE;
}

bool Processes::Kill(DWORD pid, UINT exit_code) {
  HANDLE handle = Handle(pid);
  if (!handle) return false;
  // Termination is only requested here, so the wait decides the result; a process that had already
  // ended also gives true.
  TerminateProcess(handle, exit_code);
  return WaitForSingleObject(handle, 5000) == WAIT_OBJECT_0;
}

}  // namespace tess::driver
