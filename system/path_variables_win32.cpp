#include <windows.h>
// After windows.h.
#include <shlobj.h>
#include <shobjidl.h>

#include "core/wide_text.h"
#include "system/dll_loading.h"
#include "system/os_info.h"
#include "system/path_variables.h"

namespace tess {

namespace {

using SHGetSpecialFolderPathAFn = BOOL(WINAPI*)(HWND, LPSTR, int, BOOL);

// Zero means the call failed; a count at or above the capacity means the path was cut off or only
// the needed size came back. With 261 bytes, a count of 260 is kept and 261 gives an empty string.
String FromBuffer(const char* buffer, DWORD n, DWORD capacity) {
  if (n == 0 || n >= capacity) return String();
  return String(buffer, static_cast<int32_t>(n));
}

class Win32SystemFacts : public SystemFacts {
 public:
  String ShellFolder(int csidl) override {
    static const auto get_path = [] {
      HMODULE shell = LoadSystemLibrary(L"shell32.dll");
      return shell ? reinterpret_cast<SHGetSpecialFolderPathAFn>(
                         reinterpret_cast<void*>(GetProcAddress(shell, "SHGetSpecialFolderPathA")))
                   : nullptr;
    }();
    if (!get_path) return String();
    char buffer[MAX_PATH + 1] = {};
    // Only an empty result counts as failure; the call's own result is not consulted.
    get_path(nullptr, buffer, csidl, FALSE);
    buffer[MAX_PATH] = '\0';
    return String(buffer);
  }
  String WindowsDirectory() override {
    char buffer[MAX_PATH + 1];
    return FromBuffer(buffer, GetWindowsDirectoryA(buffer, sizeof(buffer)), sizeof(buffer));
  }
  String SystemDirectory() override {
    char buffer[MAX_PATH + 1];
    return FromBuffer(buffer, GetSystemDirectoryA(buffer, sizeof(buffer)), sizeof(buffer));
  }
  String TempPath() override {
    char buffer[MAX_PATH + 2];
    return FromBuffer(buffer, GetTempPathA(sizeof(buffer), buffer), sizeof(buffer));
  }
  String ModuleFileName() override {
    char buffer[1024];
    return FromBuffer(buffer, GetModuleFileNameA(nullptr, buffer, sizeof(buffer)), sizeof(buffer));
  }
  bool ExpandEnvironment(const String& text, String* out) override {
    constexpr DWORD kCapacity = 32000;
    String buffer;
    buffer.SetLength(kCapacity);
    const DWORD n = ExpandEnvironmentStringsA(text.c_str(), buffer.data(), kCapacity);
    // A result that would not fit (n counts the terminator) leaves the text unexpanded.
    if (n == 0 || n > kCapacity) return false;
    *out = buffer.Left(static_cast<int32_t>(n - 1));
    return true;
  }
  bool Is64BitWindows() override { return tess::Is64BitWindows(); }
  bool IsNtFamily() override { return tess::IsNtFamily(); }
  RegistryBackend& Registry() override { return DefaultRegistry(); }
  String LongPathName(const String& path) override {
    const std::wstring wide = ToWideText(path);
    std::wstring buffer(MAX_PATH, L'\0');
    DWORD n = GetLongPathNameW(wide.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n >= buffer.size()) {
      buffer.resize(n);
      n = GetLongPathNameW(wide.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    }
    if (n == 0 || n >= buffer.size()) return String();
    buffer.resize(n);
    return FromWideText(buffer);
  }
  // Every folder the known-folder manager lists, resolved for the current user.
  Vector<String> KnownFolders() override {
    Vector<String> folders;
    IKnownFolderManager* manager = nullptr;
    if (FAILED(CoCreateInstance(CLSID_KnownFolderManager, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IKnownFolderManager, reinterpret_cast<void**>(&manager)))) {
      return folders;
    }
    KNOWNFOLDERID* ids = nullptr;
    UINT count = 0;
    if (SUCCEEDED(manager->GetFolderIds(&ids, &count)) && ids) {
      for (UINT i = 0; i < count; ++i) {
        // Asking for the profiles folder makes some shells store a default for it in the
        // machine's registry; the profile list gives it without a write.
        if (IsEqualGUID(ids[i], FOLDERID_UserProfiles)) continue;
        PWSTR path = nullptr;
        if (SUCCEEDED(SHGetKnownFolderPath(ids[i], KF_FLAG_DONT_VERIFY, nullptr, &path)) && path &&
            path[0]) {
          folders.Add(FromWideText(path));
        }
        CoTaskMemFree(path);
      }
      CoTaskMemFree(ids);
    }
    manager->Release();
    return folders;
  }
};

}  // namespace

SystemFacts& DefaultSystemFacts() {
  static Win32SystemFacts facts;
  return facts;
}

}  // namespace tess
