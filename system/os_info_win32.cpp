/*
 * Fills OsInfo from the running Windows and switches the file-system redirection of a 32-bit
 * process. Read settles the version first, because the later edition and architecture queries
 * depend on the major number. Functions that some Windows versions lack are looked up by name at
 * run time, so the program still loads there; a missing one leaves its field at the default or
 * makes the redirection call return false.
 */
#include <windows.h>

#include "system/os_info.h"

namespace tess {

namespace {

using GetProductInfoFn = BOOL(WINAPI*)(DWORD, DWORD, DWORD, DWORD, PDWORD);
using GetNativeSystemInfoFn = void(WINAPI*)(LPSYSTEM_INFO);
using Wow64DisableFn = BOOL(WINAPI*)(PVOID*);
using Wow64RevertFn = BOOL(WINAPI*)(PVOID);
using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);

// Null when kernel32 does not export the name, so callers must test the result before calling it.
// GetModuleHandleA takes no reference, so there is nothing to release.
template <typename Fn>
Fn KernelFunction(const char* name) {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (!kernel) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(kernel, name)));
}

class Win32OsInfoSource : public OsInfoSource {
 public:
  OsInfo Read() override {
    OsInfo os;
    OSVERSIONINFOEXA ex;
    ZeroMemory(&ex, sizeof(ex));
    // The size tells GetVersionExA which record it is given, so it must be set before the call.
    ex.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    bool extended = GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex)) != FALSE;
    if (!extended) {
      // Old systems know only the basic record; the extended fields stay 0.
      ZeroMemory(&ex, sizeof(ex));
      ex.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
      GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex));
    }
    os.major = ex.dwMajorVersion;
    os.minor = ex.dwMinorVersion;
    os.build = ex.dwBuildNumber;
    // GetVersionEx stops at 6.2 for a program whose manifest does not list the newer
    // systems (a test program, or the engine started under another name); the kernel's
    // own query is never capped, so its numbers win when they are higher.
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    auto rtl_get_version = ntdll ? reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(
                                       GetProcAddress(ntdll, "RtlGetVersion")))
                                 : nullptr;
    if (rtl_get_version && ex.dwPlatformId == VER_PLATFORM_WIN32_NT) {
      OSVERSIONINFOW real;
      ZeroMemory(&real, sizeof(real));
      real.dwOSVersionInfoSize = sizeof(real);
      // Zero is the success status. With 6.2 from GetVersionExA and 10.0 here, 10 > 6 replaces
      // major, minor and build together; when both versions agree, the first build number stays.
      if (rtl_get_version(&real) == 0 &&
          (real.dwMajorVersion > os.major ||
           (real.dwMajorVersion == os.major && real.dwMinorVersion > os.minor))) {
        os.major = real.dwMajorVersion;
        os.minor = real.dwMinorVersion;
        os.build = real.dwBuildNumber;
      }
    }
    os.platform_id = ex.dwPlatformId;
    ex.szCSDVersion[sizeof(ex.szCSDVersion) - 1] = '\0';
    os.service_pack = ex.szCSDVersion;
    if (extended) {
      os.service_pack_major = ex.wServicePackMajor;
      os.service_pack_minor = ex.wServicePackMinor;
      os.suite_mask = ex.wSuiteMask;
      os.product_type = ex.wProductType;
    }
    // Tests the corrected major number, so a capped version does not distort the edition query.
    if (os.major > 5) {
      if (auto get_product_info = KernelFunction<GetProductInfoFn>("GetProductInfo")) {
        DWORD type = 0;
        if (get_product_info(os.major, os.minor, os.service_pack_major, os.service_pack_minor,
                             &type)) {
          os.product_info = type;
        }
      }
    }
    if (os.major > 4) {
      if (auto native = KernelFunction<GetNativeSystemInfoFn>("GetNativeSystemInfo")) {
        SYSTEM_INFO info;
        ZeroMemory(&info, sizeof(info));
        native(&info);
        // This is the architecture of the machine, not of the process: a 32-bit program on x64
        // Windows also gets true.
        os.is_64bit = info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64 ||
                      info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
      }
    }
    os.media_center = GetSystemMetrics(SM_MEDIACENTER) != 0;
    os.starter = GetSystemMetrics(SM_STARTER) != 0;
    os.tablet_pc = GetSystemMetrics(SM_TABLETPC) != 0;
    os.server_r2 = GetSystemMetrics(SM_SERVERR2) != 0;
    return os;
  }
};

}  // namespace

OsInfoSource& SystemOsInfoSource() {
  static Win32OsInfoSource source;
  return source;
}

bool DisableFsRedirection(void** old_value) {
  auto disable = KernelFunction<Wow64DisableFn>("Wow64DisableWow64FsRedirection");
  if (!disable) return false;
  // A local receives the state, so the caller's variable is written only on success and may be
  // null.
  PVOID value = nullptr;
  if (!disable(&value)) return false;
  if (old_value) *old_value = value;
  return true;
}

bool RevertFsRedirection(void* old_value) {
  auto revert = KernelFunction<Wow64RevertFn>("Wow64RevertWow64FsRedirection");
  return revert && revert(old_value);
}

}  // namespace tess
