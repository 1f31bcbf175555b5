// DLL loading: the engine loads libraries only from the system folder.
#pragma once

#ifdef _WIN32
#include <windows.h>

namespace tess {

// First thing at start-up: restrict the DLL search to the system folder.
void RestrictDllSearchToSystemFolder();

// Loads an on-demand library (msi.dll, setupapi.dll, ...) by its full system-folder
// path, so that no other folder is ever searched.
HMODULE LoadSystemLibrary(const wchar_t* file_name);

}  // namespace tess
#endif
