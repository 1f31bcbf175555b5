// Windows entry point of the engine: the start-up steps, then the run sequence.
#include <ole2.h>
#include <windows.h>

#include <cstdlib>

#include "core/fatal.h"
#include "core/memory.h"
#include "crash/crash_handler.h"
#include "engine/crash_routine.h"
#include "engine/end_run.h"
#include "engine/install_context.h"
#include "engine/run.h"
#include "system/dll_loading.h"

namespace tess {
namespace {

void EnableTakeOwnershipPrivilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    return;
  }
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (LookupPrivilegeValueW(nullptr, L"SeTakeOwnershipPrivilege", &privileges.Privileges[0].Luid)) {
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  }
  CloseHandle(token);
}

// A system text as an engine text: ANSI, or "|" + UTF-8 when the ANSI code page cannot
// hold it.
String EngineText(const std::wstring& text) {
  BOOL lossy = FALSE;
  int ansi = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(),
                                 static_cast<int>(text.size()), nullptr, 0, nullptr, &lossy);
  UINT code_page = lossy ? CP_UTF8 : CP_ACP;
  int n = lossy ? WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr)
                : ansi;
  String out;
  out.SetLength(n);
  WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  if (lossy) out.Insert(0, "|", 1);
  return out;
}

// The module's real path: the file the engine reads its package from.
String ModulePath(HMODULE module) {
  std::wstring path(1024, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return String();
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return EngineText(path);
}

// The process command line after the program name, as GetCommandLineA gives it.
String CommandTail(const char* command_line) {
  const char* p = command_line;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  return String(p);
}

#ifdef TESS_FORCED_CRASH_ON_REQUEST
// Test builds only: a file "force-crash.txt" beside the engine that says "files" makes
// it write to address 0 just before the named phase; "files+crash handler" does it
// again inside the crash routine.
void CrashWhenAsked(const char* point) {
  wchar_t path[MAX_PATH + 32];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  while (n > 0 && path[n - 1] != L'\\') --n;
  lstrcpyW(path + n, L"force-crash.txt");
  HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  char wanted[96] = {};
  DWORD read = 0;
  ReadFile(file, wanted, sizeof(wanted) - 1, &read, nullptr);
  CloseHandle(file);
  while (read > 0 && (wanted[read - 1] == '\n' || wanted[read - 1] == '\r')) wanted[--read] = '\0';
  char* second = wanted;
  while (*second && *second != '+') ++second;
  if (*second == '+') *second++ = '\0';
  if (lstrcmpA(point, wanted) != 0 && lstrcmpA(point, second) != 0) return;
  volatile uintptr_t zero = 0;
  *reinterpret_cast<volatile int*>(zero) = 0;
}
#endif

[[noreturn]] void Start(HINSTANCE instance) {
  InstallOutOfMemoryHandler();
  InstallContext& context = Context();
  context.builder_name = "Tessellon Setup";
  InstallInstallerCrashHandler();
#ifdef TESS_FORCED_CRASH_ON_REQUEST
  SetForcedCrashHook(CrashWhenAsked);
#endif
  OleInitialize(nullptr);
  EnableTakeOwnershipPrivilege();
  SetFatalCallback(FatalErrorBox);
  context.end_run = EndRun;

  context.module = instance;
  context.small_icon = LoadImageA(instance, MAKEINTRESOURCEA(1), IMAGE_ICON,
                                  GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0);
  context.large_icon = LoadImageA(instance, MAKEINTRESOURCEA(1), IMAGE_ICON,
                                  GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0);
  context.module_path = ModulePath(instance);
  const char* command_line = GetCommandLineA();
  context.own_path = OwnPathFromCommandLine(command_line, context.module_path);
  context.own_command_line = EngineText(GetCommandLineW());
  RunEngine(context, CommandTail(command_line));
}

}  // namespace
}  // namespace tess

// The default handler for an uncaught exception prints a demangled type name, which
// links the whole demangler into the engine; the engine's own handling is the crash
// filter, so a plain abort is all that is needed here.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  tess::RestrictDllSearchToSystemFolder();
  tess::Start(instance);
}
