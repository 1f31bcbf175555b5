// The Windows builder starts programs with CreateProcessW: each argument quoted for the
// program's own command-line parser; the arguments are UTF-8, as every text of the
// builder, and reach the program as UTF-16 whatever the ANSI code page. The program is
// looked up in the folders of PATH only (never the current folder), its output goes to
// the file the call names, a secret reaches it through a pipe, and a time limit ends it.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "builder/platform/run_program.h"
#include "builder/platform/utf8_path.h"

namespace tess::builder {
namespace {

std::wstring Wide(const std::string& utf8) { return PathFromUtf8(utf8).wstring(); }

// Puts the argument in quotes so that the usual Windows parsing rules give it back unchanged.
// Backslashes matter there only in front of a quote, so they are counted as they are copied and
// doubled just in that case.
std::wstring Quoted(const std::wstring& a) {
  std::wstring q = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : a) {
    if (c == L'\\') {
      ++backslashes;
    } else {
      // The backslashes before the quote are already copied; as many again double them, and one
      // more escapes the quote. One backslash and a quote thus become three backslashes and a
      // quote.
      if (c == L'"') q.append(backslashes + 1, L'\\');
      backslashes = 0;
    }
    q += c;
  }
  q.append(backslashes, L'\\');
  return q + L"\"";
}

std::wstring EnvironmentValue(const wchar_t* name) {
  // This size counts the terminating null, while the second call returns the length without it: a
  // value of 4 characters gives 5, then 4, and the resize drops the null.
  DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

bool IsFile(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The program's file: a name with a folder as given, else the first folder of PATH
// that holds it (with ".exe" added when the name has no extension).
std::wstring FindProgram(const std::wstring& name) {
  // The file is not looked for here, so a wrong path shows only when CreateProcessW fails.
  if (name.find_first_of(L"\\/:") != std::wstring::npos) return name;
  // A dot anywhere in the name counts as an extension, so "tool.v2" is not tried as "tool.v2.exe".
  const bool has_extension = name.find(L'.') != std::wstring::npos;
  const std::wstring path = EnvironmentValue(L"PATH");
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring folder = path.substr(start, end - start);
    // Advanced before the test for an empty folder, whose continue would otherwise repeat the same
    // entry forever.
    start = end + 1;
    if (folder.empty()) continue;
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    if (IsFile(folder + name)) return folder + name;
    if (!has_extension && IsFile(folder + name + L".exe")) return folder + name + L".exe";
  }
  return {};
}

// The builder's environment with the call's variables set or replaced.
std::vector<wchar_t> EnvironmentBlock(const std::vector<std::string>& settings) {
  std::vector<std::wstring> entries;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    // The block is a run of null-terminated strings closed by an empty one. They are copied out
    // before it is freed.
    for (const wchar_t* p = block; *p; p += wcslen(p) + 1) entries.emplace_back(p);
    FreeEnvironmentStringsW(block);
  }
  for (const std::string& setting : settings) {
    const std::wstring wide = Wide(setting);
    // The "=" is kept in the name, so that "PATH=" matches "Path=C:\bin" in any letter case but
    // not "PATHEXT=.EXE".
    const std::wstring name = wide.substr(0, wide.find(L'=') + 1);
    std::erase_if(entries, [&](const std::wstring& e) {
      return e.size() >= name.size() &&
             CompareStringOrdinal(e.c_str(), static_cast<int>(name.size()), name.c_str(),
                                  static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
    });
    // Settings are applied in order, so a later one of the same name replaces an earlier one as
    // well.
    entries.push_back(wide);
  }
  std::vector<wchar_t> block;
  for (const std::wstring& e : entries)
    block.insert(block.end(), e.c_str(), e.c_str() + e.size() + 1);
  // The extra null ends the whole block; the loop above has copied each string with its own.
  block.push_back(L'\0');
  return block;
}

// Owns one handle and closes it on each way out of RunProgram. Both null and INVALID_HANDLE_VALUE
// mean none, and Close resets the value so that the destructor does not close it twice.
struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Handle() { Close(); }
  void Close() {
    if (h != INVALID_HANDLE_VALUE && h != nullptr) CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
  }
  bool ok() const { return h != INVALID_HANDLE_VALUE && h != nullptr; }
};

// Call this straight after the failing call, because a later system call may replace the error
// number.
std::string LastErrorText(const std::string& what) {
  return what + ": system error " + std::to_string(GetLastError());
}

}  // namespace

ProgramResult RunProgram(const ProgramCall& call) {
  ProgramResult result;
  if (call.argv.empty()) {
    result.error = "no program to start";
    return result;
  }
  const std::wstring program = FindProgram(Wide(call.argv[0]));
  if (program.empty()) {
    result.error = call.argv[0] + ": not found on the PATH";
    return result;
  }
  std::wstring command_line;
  for (const std::string& a : call.argv) {
    if (!command_line.empty()) command_line += L' ';
    command_line += Quoted(Wide(a));
  }

  // Makes the handles opened with it inheritable; the program can use them as standard handles
  // only if they are.
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  Handle output;
  // CREATE_ALWAYS empties an existing file, so it holds the output of the latest call alone.
  output.h = CreateFileW(call.output.empty() ? L"NUL" : call.output.wstring().c_str(),
                         GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         call.output.empty() ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (!output.ok()) {
    result.error = LastErrorText("cannot open the output of " + call.argv[0]);
    return result;
  }
  Handle input_read, input_write;
  if (call.input.empty()) {
    input_read.h = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  } else if (CreatePipe(&input_read.h, &input_write.h, &inherit,
                        static_cast<DWORD>(call.input.size() + 1))) {
    // If the program inherited the write end, it would hold its own input open and never see the
    // end of it.
    SetHandleInformation(input_write.h, HANDLE_FLAG_INHERIT, 0);
  }
  // Catches a failure of either branch above, since a failed CreatePipe leaves input_read unset.
  if (!input_read.ok()) {
    result.error = LastErrorText("cannot make the input of " + call.argv[0]);
    return result;
  }

  std::vector<wchar_t> environment;
  // Left empty when the call sets nothing; CreateProcessW then gets a null pointer, and the
  // program inherits the builder's environment.
  if (!call.environment.empty()) environment = EnvironmentBlock(call.environment);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input_read.h;
  startup.hStdOutput = call.inherit_output ? GetStdHandle(STD_OUTPUT_HANDLE) : output.h;
  startup.hStdError = call.inherit_output ? GetStdHandle(STD_ERROR_HANDLE) : output.h;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write to its command line, so it gets a buffer of its own.
  std::vector<wchar_t> mutable_line(command_line.begin(), command_line.end());
  mutable_line.push_back(L'\0');
  // The file found above is passed apart from the command line, so Windows does no search itself.
  // The Unicode flag must go with a block of wide characters.
  if (!CreateProcessW(
          program.c_str(), mutable_line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
          environment.empty() ? nullptr : environment.data(), nullptr, &startup, &process)) {
    result.error = LastErrorText("cannot start " + call.argv[0]);
    return result;
  }
  Handle process_handle, thread_handle;
  process_handle.h = process.hProcess;
  thread_handle.h = process.hThread;
  // The program has its own copies now. Without the builder's read end, a write to a program that
  // has ended fails instead of waiting.
  input_read.Close();
  output.Close();
  result.started = true;
  if (input_write.ok()) {
    DWORD written = 0;
    WriteFile(input_write.h, call.input.data(), static_cast<DWORD>(call.input.size()), &written,
              nullptr);
    // Closing this end tells the program that its input is complete.
    input_write.Close();
  }
  // The limit is in milliseconds: 1.5 seconds becomes 1500, and 0 waits without end.
  const DWORD limit =
      call.timeout_seconds > 0 ? static_cast<DWORD>(call.timeout_seconds * 1000) : INFINITE;
  if (WaitForSingleObject(process_handle.h, limit) == WAIT_TIMEOUT) {
    TerminateProcess(process_handle.h, 1);
    // TerminateProcess returns before the process is gone, so its end is awaited here.
    WaitForSingleObject(process_handle.h, INFINITE);
    result.timed_out = true;
    result.error = call.argv[0] + " did not end within its time limit";
    return result;
  }
  DWORD code = 0;
  GetExitCodeProcess(process_handle.h, &code);
  result.exit_code = static_cast<int>(code);
  return result;
}

void CatchInterrupts(bool) {}

int InterruptSignal() { return 0; }

int StartXvfb(const std::filesystem::path&, std::string*, std::string* error) {
  *error = "there is no Xvfb on Windows";
  return 0;
}

// Nothing to end, as StartXvfb returns 0 here.
void StopProgram(int) {}

bool ProgramOnPath(const std::string& name) { return !FindProgram(Wide(name)).empty(); }

bool RunsOnLinux() { return false; }

bool RootIsReadOnly() { return false; }

}  // namespace tess::builder
