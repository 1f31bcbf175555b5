// The removal's system calls on Windows.
#include <ole2.h>
#include <oleauto.h>
#include <shlobj.h>
#include <windows.h>

#include "engine/install_context.h"
#include "install/batch_runner.h"
#include "system/dll_loading.h"
#include "system/fault_guard.h"
#include "system/path.h"
#include "system/processes.h"
#include "uninstall/uninstall_run.h"

namespace tess {
namespace {

// Converts an engine text to UTF-16: a leading "|" marks UTF-8 and is skipped, anything else is
// read in the ANSI code page.
std::wstring Wide(const String& path) {
  String units;
  if (path.StartsWith('|')) {
    String::ToWide(path.c_str() + 1, path.length() - 1, CP_UTF8, units);
  } else {
    String::ToWide(path.c_str(), path.length(), CP_ACP, units);
  }
  // `units` counts bytes, two for each UTF-16 unit, so a length of 10 gives 5 characters.
  return std::wstring(reinterpret_cast<const wchar_t*>(units.c_str()),
                      static_cast<size_t>(units.length() / 2));
}

// Finds an export of a system library, or null when the library or the export is missing. The
// module is not freed here, because callers keep the pointer in a static for later calls.
template <typename Function>
Function Lookup(const wchar_t* library, const char* name) {
  HMODULE module = LoadSystemLibrary(library);
  return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                : nullptr;
}

// Starts a command line hidden and waits for its end, keeping this thread's windows
// responsive.
void RunHiddenAndWait(std::wstring command_line, const std::wstring& directory) {
  // The command line is taken by value because CreateProcessW may write into the buffer it is
  // given.
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, directory.empty() ? nullptr : directory.c_str(), &startup,
                      &process)) {
    return;
  }
  CloseHandle(process.hThread);
  for (;;) {
    // With one handle, WAIT_OBJECT_0 means the process ended and WAIT_OBJECT_0 + 1 means input
    // arrived. Any other result, including a failed wait, also leaves the loop.
    DWORD woken = MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, INFINITE, QS_ALLINPUT);
    if (woken != WAIT_OBJECT_0 + 1) break;
    MSG message;
    // The queue is emptied before waiting again: the wait wakes only for new input, so messages
    // already seen but left behind would not wake it.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  CloseHandle(process.hProcess);
}

std::wstring SystemFolder() {
  wchar_t folder[MAX_PATH] = {};
  UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  // On failure n is 0, and for a short buffer it is the size needed, at least MAX_PATH; both give
  // an empty string.
  return std::wstring(folder, n < MAX_PATH ? n : 0);
}

// Carries the output list through EnumWindows' single parameter. It lives on the caller's stack,
// which suffices because EnumWindows returns only after the last callback.
struct EnumState {
  Vector<ProgramWindow>* windows;
  DWORD own_process;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM parameter) {
  EnumState* state = reinterpret_cast<EnumState*>(parameter);
  ProgramWindow entry;
  entry.handle = reinterpret_cast<uintptr_t>(window);
  char text[256] = {};
  GetClassNameA(window, text, 255);
  entry.class_name = text;
  // Cleared so that a failing GetWindowTextA cannot leave the class name to be read as the title.
  text[0] = 0;
  GetWindowTextA(window, text, 255);
  entry.title = text;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  // MatchAutoClose skips windows marked this way, which keeps the uninstaller from closing itself.
  entry.own_process = process == state->own_process;
  state->windows->Add(entry);
  return TRUE;
}

// Carries out the removal's system calls. It keeps a reference to the context, which must outlive
// it. Calls that run a COM server, type library or installer package go through RunGuarded, except
// for a 64-bit server, which runs in a process of its own.
class Win32Removal : public RemovalSystem {
 public:
  explicit Win32Removal(InstallContext& context) : context_(context) {}

  Vector<ProgramWindow> TopLevelWindows() override {
    Vector<ProgramWindow> windows;
    EnumState state{&windows, GetCurrentProcessId()};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&state));
    return windows;
  }
  bool WindowExists(uintptr_t handle) override {
    return IsWindow(reinterpret_cast<HWND>(handle)) != 0;
  }
  void CloseProgramWindow(uintptr_t handle, bool quit) override {
    HWND window = reinterpret_cast<HWND>(handle);
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    // Posted, not sent, so this returns before the program has reacted; a caller that needs the
    // window gone has to poll WindowExists, as CloseListedPrograms does.
    PostMessageW(window, quit ? WM_QUIT : WM_CLOSE, 0, 0);
  }
  void NotifyAssociationsChanged() override {
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  }
  void NotifyFolderChanged(const String& folder) override {
    if (folder.empty()) return;
    std::wstring wide = Wide(folder);
    SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW, wide.c_str(), nullptr);
  }
  void RemoveFontFile(const String& file_name) override {
    // A font still loaded in the system keeps its file in use, so this belongs before the file's
    // deletion. The result is ignored.
    RemoveFontResourceW(Wide(file_name).c_str());
  }
  void BroadcastFontChange() override {
    DWORD_PTR result = 0;
    // The 2000 ms apply to each top-level window, not to the whole broadcast, so several slow
    // windows can add up; hung ones are passed over.
    SendMessageTimeoutW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, 2000, &result);
  }
  void UnregisterComServer(const String& path, bool is_64bit) override {
    // A 64-bit DLL cannot be loaded into a 32-bit process, so regsvr32 does the work in its own.
    // /s silences its boxes, and its exit code is not read.
    if (is_64bit) {
      std::wstring system = SystemFolder();
      RunHiddenAndWait(L"\"" + system + L"\\regsvr32.exe\" /s /u \"" + Wide(path) + L"\"", system);
      return;
    }
    // The server's code runs under the fault guard: a server that faults is passed over
    // like one that fails, and the removal goes on.
    // A server that faulted is still unloaded (guarded as well), so that its file can be
    // deleted.
    const std::wstring wide = Wide(path);
    // Declared outside the lambda so that the unload step still has the handle when the call
    // faults halfway.
    HMODULE module = nullptr;
    auto call = [&] {
      // The altered search path makes the loader look for the server's own dependencies in the
      // server's folder; it needs a full path.
      module = LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
      if (!module) return;
      using Unregister = HRESULT(STDAPICALLTYPE*)();
      auto unregister = reinterpret_cast<Unregister>(
          reinterpret_cast<void*>(GetProcAddress(module, "DllUnregisterServer")));
      if (unregister) unregister();
    };
    RunGuarded(call);
    auto unload = [&] {
      if (module) FreeLibrary(module);
    };
    RunGuarded(unload);
  }
  void UnregisterTypeLibrary(const String& path) override {
    using Load = HRESULT(WINAPI*)(LPCOLESTR, ITypeLib**);
    using Unregister = HRESULT(WINAPI*)(REFGUID, WORD, WORD, LCID, SYSKIND);
    // Both lookups run once, on the first call; a failed one is remembered as null too.
    static Load load = Lookup<Load>(L"oleaut32.dll", "LoadTypeLib");
    static Unregister unregister = Lookup<Unregister>(L"oleaut32.dll", "UnRegisterTypeLib");
    if (!load || !unregister) return;
    const std::wstring wide = Wide(path);
    auto call = [&] {
      ITypeLib* library = nullptr;
      if (FAILED(load(wide.c_str(), &library)) || !library) return;
      TLIBATTR* attributes = nullptr;
      // The registration is identified by GUID, version, locale and system kind, which are read
      // from the library itself. The file must therefore still exist when this runs.
      if (SUCCEEDED(library->GetLibAttr(&attributes)) && attributes) {
        unregister(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum,
                   attributes->lcid, attributes->syskind);
        // The attributes belong to the library object, so they go back before it is released.
        library->ReleaseTLibAttr(attributes);
      }
      library->Release();
    };
    RunGuarded(call);
  }
  uint32_t RemoveMsiPackage(const String& package_path, int32_t ui_level) override {
    using SetUi = INT(WINAPI*)(INT, HWND*);
    using Install = UINT(WINAPI*)(LPCWSTR, LPCWSTR);
    static SetUi set_ui = Lookup<SetUi>(L"msi.dll", "MsiSetInternalUI");
    static Install install = Lookup<Install>(L"msi.dll", "MsiInstallProductW");
    // As at installation: no installer library or no install function is "not
    // implemented"; the user-interface call is optional.
    if (!install) return ERROR_CALL_NOT_IMPLEMENTED;
    const std::wstring package = Wide(package_path);
    UINT result = ERROR_EXCEPTION_IN_SERVICE;  // what a fault inside the calls gives
    auto call = [&] {
      if (set_ui) {
        // MsiSetInternalUI writes the previous owner window back through this pointer, so it gets
        // a local copy and the context's handle stays unchanged.
        HWND window = static_cast<HWND>(context_.installer_window);
        set_ui(ui_level, &window);
      }
      // REMOVE=ALL turns the install call into a removal, and REBOOT=R suppresses restarts, so a
      // needed one shows only in the result code.
      result = install(package.c_str(), L"REBOOT=R REMOVE=ALL");
    };
    return RunGuarded(call) ? result : ERROR_EXCEPTION_IN_SERVICE;
  }
  FirewallService& Firewall() override { return SystemFirewall(); }
  bool UninstallInf(const String& inf_file_name, bool* available) override {
    using Uninstall = BOOL(WINAPI*)(PCWSTR, DWORD, PVOID);
    static Uninstall uninstall = Lookup<Uninstall>(L"setupapi.dll", "SetupUninstallOEMInfW");
    *available = uninstall != nullptr;
    constexpr DWORD kForceDelete = 0x1;  // SUOI_FORCEDELETE
    return uninstall && uninstall(Wide(inf_file_name).c_str(), kForceDelete, nullptr);
  }
  // The batch runner writes the batch in a private folder of its own and runs it in the
  // given directory.
  void RunBatch(const String& text, const String& working_dir, bool option) override {
    tess::RunBatch(context_, working_dir, option, text, String());
  }
  // Without the qualifier the name would mean this member, which would call itself without end.
  void RestartSystem() override { tess::RestartSystem(); }

 private:
  InstallContext& context_;
};

}  // namespace

std::unique_ptr<RemovalSystem> MakeSystemRemoval(InstallContext& context) {
  return std::make_unique<Win32Removal>(context);
}

// Writes the batch to its folder and starts it hidden, without waiting: a running executable
// cannot be deleted, so the batch has to outlast this process.
void LaunchSelfDeletion(InstallContext& context, const String& batch_folder, const String& batch) {
  const String path = JoinPath(batch_folder, "delunins.bat");
  if (WriteWholeFile(*context.fs, path, batch.c_str(), batch.length()) != FileError::kSuccess) {
    // Nothing will run from the folder when the batch could not be written, so it is removed here.
    context.fs->RemoveFolder(batch_folder);
    return;
  }
  std::wstring system = SystemFolder();
  std::wstring command = L"\"" + system + L"\\cmd.exe\" /c \"" + Wide(path) + L"\"";
  // The batch runs in the temporary folder, never in a folder it removes.
  std::wstring directory = Wide(context.fs->TempFolder());
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process = {};
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                     directory.c_str(), &startup, &process)) {
    // Closing the handles does not end the batch; it only gives up this process's hold on it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

}  // namespace tess
