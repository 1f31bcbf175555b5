/*
 * Reads the facts that path variables are built from out of Win32. The directory queries pass
 * their buffer and returned count through one length check, so a failed or cut-off path becomes an
 * empty string, while the shell folder is judged by its buffer alone. The one piece of state kept
 * between calls is the address of the shell function.
 */
#include <windows.h>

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
    // Looked up once, on the first call; a failed lookup is remembered too, so later calls also
    // return an empty string.
    static const auto get_path = [] {
      HMODULE shell = LoadSystemLibrary(L"shell32.dll");
      return shell ? reinterpret_cast<SHGetSpecialFolderPathAFn>(
                         reinterpret_cast<void*>(GetProcAddress(shell, "SHGetSpecialFolderPathA")))
                   : nullptr;
    }();
    if (!get_path) return String();
    // Zero-filled so that a call that writes nothing reads back as an empty string.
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
};

}  // namespace

SystemFacts& DefaultSystemFacts() {
  static Win32SystemFacts facts;
  return facts;
}

}  // namespace tess
