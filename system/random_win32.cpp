#include <windows.h>

#include "system/dll_loading.h"
#include "system/random.h"

namespace tess {

bool RandomBytes(void* buffer, size_t count) {
  // RtlGenRandom, exported by the advapi32 of every Windows since XP.
  using GenRandom = BOOLEAN(WINAPI*)(PVOID, ULONG);
  static GenRandom generate = [] {
    HMODULE advapi = LoadSystemLibrary(L"advapi32.dll");
    return advapi ? reinterpret_cast<GenRandom>(
                        reinterpret_cast<void*>(GetProcAddress(advapi, "SystemFunction036")))
                  : nullptr;
  }();
  return generate && generate(buffer, static_cast<ULONG>(count));
}

}  // namespace tess
