#include "system/dll_loading.h"

#include <windows.h>

namespace tess {

void RestrictDllSearchToSystemFolder() {
  // Without this an installer run from a downloads folder would load a planted DLL of
  // a system name from beside itself. SetDefaultDllDirectories exists from Windows 7
  // with KB2533623 on; look it up, since older systems lack it.
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto set_default = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  if (set_default) set_default(LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Also takes the current folder out of the search where the call above is missing.
  SetDllDirectoryW(L"");
}

HMODULE LoadSystemLibrary(const wchar_t* file_name) {
  wchar_t path[MAX_PATH];
  UINT n = GetSystemDirectoryW(path, MAX_PATH);
  if (n == 0 || n + 1 + lstrlenW(file_name) >= MAX_PATH) return nullptr;
  path[n] = L'\\';
  lstrcpyW(path + n + 1, file_name);
  return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace tess
