// On Windows the registrations load their libraries from the system folder only.
#include <windows.h>
// ole2.h needs the declarations of windows.h.
#include <ole2.h>

#include "core/wide_text.h"
#include "system/components.h"
#include "system/dll_loading.h"
#include "system/fault_guard.h"
#include "system/processes.h"

namespace tess {
namespace {

// A null module yields a null function, so one check by the caller covers both a missing library
// and a missing export.
template <typename F>
F Lookup(HMODULE module, const char* name) {
  return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                : nullptr;
}

class ComponentsWin32 : public ComponentServices {
 public:
  ComRegistration RegisterComServer(const String& path, int32_t* result) override {
    const std::wstring wide = ToWideText(path);
    // Declared outside the guarded step, so that the unload step still sees the handle after a
    // fault in the server. If loading itself faulted, the handle is still null and nothing is
    // freed.
    HMODULE module = nullptr;
    ComRegistration outcome = ComRegistration::kLoadFailed;
    // Loading runs the server's own start-up code: it is guarded with the call. A server
    // that faulted is still unloaded (guarded as well), so that its file stays free.
    auto call = [&] {
      // The server's own folder is searched for its dependencies.
      module = LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
      if (!module) return;
      using RegisterFn = HRESULT(STDAPICALLTYPE*)();
      auto reg = Lookup<RegisterFn>(module, "DllRegisterServer");
      // The outcome moves forward with the work: load failed, then no export, then called. *result
      // is written only when the export has returned.
      outcome = ComRegistration::kNoExport;
      if (reg) {
        *result = static_cast<int32_t>(reg());
        outcome = ComRegistration::kCalled;
      }
    };
    const bool completed = RunGuarded(call);
    auto unload = [&] {
      if (module) FreeLibrary(module);
    };
    RunGuarded(unload);
    // After a fault the outcome tells only how far the step came, so kCrashed replaces it. A fault
    // while unloading does not change the answer.
    return completed ? outcome : ComRegistration::kCrashed;
  }

  int32_t RunRegsvr32(const String& path, bool unregister) override {
    const String program = SystemProgram("regsvr32.exe");
    if (program.empty()) return -1;
    // Both paths are quoted because they may contain spaces. Unregistering C:\a b.dll gives
    // "<program>" /s /u "C:\a b.dll".
    const String command = "\"" + program + "\" /s " + (unregister ? "/u \"" : "\"") + path + "\"";
    const uint32_t code =
        RunProcess(command, kRunWait | kRunHidden | kRunPumpMessages, ProgramFolder(program));
    return code == kRunNotStarted ? -1 : static_cast<int32_t>(code);
  }

  CallOutcome RegisterTypeLibrary(const String& path) override {
    // The function-local statics load the library and look up its functions on the first call and
    // keep them; a failed load is remembered too and is not tried again.
    static HMODULE oleaut = LoadSystemLibrary(L"oleaut32.dll");
    using LoadFn = HRESULT(WINAPI*)(LPCOLESTR, ITypeLib**);
    using RegisterFn = HRESULT(WINAPI*)(ITypeLib*, LPCOLESTR, LPCOLESTR);
    static auto load = Lookup<LoadFn>(oleaut, "LoadTypeLib");
    static auto reg = Lookup<RegisterFn>(oleaut, "RegisterTypeLib");
    if (!load || !reg) {
      SetLastError(kErrorProcNotFound);
      return CallOutcome::kFailed;
    }
    const std::wstring wide = ToWideText(path);
    HRESULT hr = E_FAIL;
    auto call = [&] {
      ITypeLib* library = nullptr;
      hr = load(wide.c_str(), &library);
      if (SUCCEEDED(hr)) {
        // The type library is released whether or not its registration succeeded. The null
        // argument means that no help folder is registered.
        hr = reg(library, wide.c_str(), nullptr);
        library->Release();
      }
    };
    if (!RunGuarded(call)) return CallOutcome::kCrashed;
    // The last error then holds the whole HRESULT rather than a plain Win32 code, so whoever turns
    // it into text must expect both kinds.
    if (FAILED(hr)) SetLastError(static_cast<DWORD>(hr));
    return SUCCEEDED(hr) ? CallOutcome::kSucceeded : CallOutcome::kFailed;
  }

  bool BindImage(const String& path, bool no_bound_imports) override {
    static HMODULE imagehlp = LoadSystemLibrary(L"imagehlp.dll");
    using BindFn = BOOL(WINAPI*)(DWORD, PCSTR, PCSTR, PCSTR, void*);
    static auto bind = Lookup<BindFn>(imagehlp, "BindImageEx");
    if (!bind) {
      SetLastError(kErrorProcNotFound);
      return false;
    }
    constexpr DWORD kBindNoBoundImports = 0x1;
    // The three null arguments leave out the DLL search path, the symbol path and the status
    // callback.
    return bind(no_bound_imports ? kBindNoBoundImports : 0, path.c_str(), nullptr, nullptr,
                nullptr) != 0;
  }

  bool AddFont(const String& file_name) override {
    // The function returns the number of fonts added, so zero is the failure.
    return AddFontResourceW(ToWideText(file_name).c_str()) != 0;
  }

  // Posted rather than sent: the call returns without waiting for the other windows, so one that
  // hangs cannot stall the run.
  void BroadcastFontChange() override { PostMessageW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0); }

  uint32_t InstallMsiPackage(const String& path, int32_t ui_level, void* owner,
                             const String& command_line) override {
    static HMODULE msi = LoadSystemLibrary(L"msi.dll");
    using SetUiFn = int(WINAPI*)(int, HWND*);
    using InstallFn = UINT(WINAPI*)(LPCWSTR, LPCWSTR);
    static auto set_ui = Lookup<SetUiFn>(msi, "MsiSetInternalUI");
    static auto install = Lookup<InstallFn>(msi, "MsiInstallProductW");
    // Only the install function is required. Without the interface function the package is
    // installed with whatever interface level is in force.
    if (!install) return kMsiLibraryMissing;
    const std::wstring package = ToWideText(path);
    const std::wstring command = ToWideText(command_line);
    UINT result = kMsiCrashed;
    auto call = [&] {
      if (set_ui) {
        // The interface function takes a pointer to the window handle and writes the previous
        // owner back through it, hence the local copy. It has to run before the install call that
        // it governs.
        HWND window = static_cast<HWND>(owner);
        set_ui(ui_level, &window);
      }
      result = install(package.c_str(), command.c_str());
    };
    return RunGuarded(call) ? result : kMsiCrashed;
  }

  DeviceSetup DeviceSetupState() override {
    // The library is checked first to tell the two causes apart, since the function lookup gives
    // null for both.
    if (!DeviceSetupLibrary()) return DeviceSetup::kNoLibrary;
    return CopyFunction() ? DeviceSetup::kReady : DeviceSetup::kNoCopyFunction;
  }

  CallOutcome CopyOemInf(const String& path, String* destination) override {
    // Cleared before anything can fail, so a failure or a crash leaves no old path behind.
    destination->Clear();
    auto copy = CopyFunction();
    if (!copy) return CallOutcome::kFailed;
    const std::wstring wide = ToWideText(path);
    wchar_t name[MAX_PATH] = {};
    BOOL copied = FALSE;
    auto call = [&] {
      // Reset so that an error left by earlier work is not taken for this call's.
      SetLastError(0);
      constexpr DWORD kSpostPath = 1;
      copied = copy(wide.c_str(), nullptr, kSpostPath, 0, name, MAX_PATH, nullptr, nullptr);
    };
    if (!RunGuarded(call)) return CallOutcome::kCrashed;
    if (!copied) return CallOutcome::kFailed;
    // The last of the MAX_PATH characters is forced to zero, so the conversion below finds an end
    // whatever the call wrote.
    name[MAX_PATH - 1] = 0;
    *destination = FromWideText(name);
    return CallOutcome::kSucceeded;
  }

 private:
  using CopyFn = BOOL(WINAPI*)(PCWSTR, PCWSTR, DWORD, DWORD, PWSTR, DWORD, PDWORD, PWSTR*);
  static HMODULE DeviceSetupLibrary() {
    static HMODULE setupapi = LoadSystemLibrary(L"setupapi.dll");
    return setupapi;
  }
  static CopyFn CopyFunction() {
    // The first use loads the library through DeviceSetupLibrary and caches the pointer, which the
    // state query and the copy share.
    static auto copy = Lookup<CopyFn>(DeviceSetupLibrary(), "SetupCopyOEMInfW");
    return copy;
  }
};

}  // namespace

ComponentServices& SystemComponents() {
  static ComponentsWin32 components;
  return components;
}

}  // namespace tess
