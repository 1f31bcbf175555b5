// An in-process COM server for the component tests. DllRegisterServer writes the
// class key a real server writes (its InprocServer32 path and threading model) under
// the classes root; DllUnregisterServer removes that key again. Built in variants:
// TESS_FIXTURE_FAILING returns a registration failure and writes nothing;
// TESS_FIXTURE_CRASHING faults inside DllRegisterServer and DllUnregisterServer (a
// write through a null pointer), as a broken server does; the 64-bit
// build (for the regsvr32 path) registers a class of its own.
#include <windows.h>

namespace {

#ifdef _WIN64
#define TESS_FIXTURE_CLASS L"CLSID\\{5D3C0C59-4B1E-4C55-9E0A-2F6C9D1A7B11}"
#else
#define TESS_FIXTURE_CLASS L"CLSID\\{5D3C0C59-4B1E-4C55-9E0A-2F6C9D1A7B10}"
#endif
constexpr wchar_t kClassKey[] = TESS_FIXTURE_CLASS;
constexpr wchar_t kServerKey[] = TESS_FIXTURE_CLASS L"\\InprocServer32";
// SELFREG_E_CLASS: the class could not be registered.
constexpr HRESULT kClassFailure = static_cast<HRESULT>(0x80040201L);

#ifdef TESS_FIXTURE_FAILING
constexpr bool kRefuse = true;
#else
constexpr bool kRefuse = false;
#endif

#ifdef TESS_FIXTURE_CRASHING
constexpr bool kCrash = true;
#else
constexpr bool kCrash = false;
#endif

int* volatile nowhere = nullptr;
HMODULE self_module = nullptr;

bool SetText(HKEY key, const wchar_t* name, const wchar_t* text) {
  const DWORD bytes = static_cast<DWORD>((lstrlenW(text) + 1) * sizeof(wchar_t));
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) ==
         ERROR_SUCCESS;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) self_module = instance;
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT WINAPI DllRegisterServer() {
  if (kCrash) *nowhere = 1;
  if (kRefuse) return kClassFailure;
  wchar_t path[MAX_PATH] = {};
  if (!GetModuleFileNameW(self_module, path, MAX_PATH)) return kClassFailure;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, kServerKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return kClassFailure;
  }
  const bool ok = SetText(key, nullptr, path) && SetText(key, L"ThreadingModel", L"Apartment");
  RegCloseKey(key);
  return ok ? S_OK : kClassFailure;
}

extern "C" __declspec(dllexport) HRESULT WINAPI DllUnregisterServer() {
  if (kCrash) *nowhere = 1;
  RegDeleteKeyW(HKEY_CLASSES_ROOT, kServerKey);
  const LONG status = RegDeleteKeyW(HKEY_CLASSES_ROOT, kClassKey);
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : kClassFailure;
}
