// Registration calls for installed components: COM servers, type libraries, fonts,
// installer packages and driver INF files.
//
// `ComponentServices` is the seam: on Windows every on-demand library (oleaut32's
// type-library functions, the Windows Installer, device setup) is loaded from the
// system folder only, regsvr32.exe is started by its full System32 path, and the calls
// into a server, the type-library and the device-setup functions run under a fault
// guard; host tests use a fake.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace tess {

// kCrashed: a fault inside the server (or its loading) ended the call.
enum class ComRegistration { kLoadFailed, kNoExport, kCalled, kCrashed };
// The outcome of a call into the system's registration functions.
enum class CallOutcome { kSucceeded, kFailed, kCrashed };
// Whether device setup can install INF files: its library, and its copy function.
enum class DeviceSetup { kNoLibrary, kNoCopyFunction, kReady };

// Windows Installer results that mean the package is installed.
inline constexpr uint32_t kMsiSuccess = 0;
inline constexpr uint32_t kMsiRebootRequired = 3010;   // ERROR_SUCCESS_REBOOT_REQUIRED
inline constexpr uint32_t kMsiRebootInitiated = 1641;  // ERROR_SUCCESS_REBOOT_INITIATED
inline constexpr uint32_t kErrorInvalidFunction = 1;
inline constexpr uint32_t kErrorBadFormat = 11;
inline constexpr uint32_t kErrorProcNotFound = 127;
inline constexpr uint32_t kErrorModNotFound = 126;
inline constexpr uint32_t kMsiLibraryMissing = 120;  // ERROR_CALL_NOT_IMPLEMENTED
inline constexpr uint32_t kMsiCrashed = 1064;        // ERROR_EXCEPTION_IN_SERVICE

class ComponentServices {
 public:
  virtual ~ComponentServices() = default;
  // Loads the server and calls its DllRegisterServer; *result is what that returned.
  virtual ComRegistration RegisterComServer(const String& path, int32_t* result) = 0;
  // regsvr32.exe /s "path" (64-bit servers); the exit code, or -1 when it did not start.
  virtual int32_t RunRegsvr32(const String& path, bool unregister) = 0;
  // LoadTypeLib and RegisterTypeLib; kFailed with the last error set.
  virtual CallOutcome RegisterTypeLibrary(const String& path) = 0;
  // BindImageEx of the image-help library; `no_bound_imports` on Windows 95, 98 and Me.
  // False with the last error set.
  virtual bool BindImage(const String& path, bool no_bound_imports) = 0;
  virtual bool AddFont(const String& file_name) = 0;
  virtual void BroadcastFontChange() = 0;
  // MsiSetInternalUI(level, owner window) and MsiInstallProductW(path, command_line);
  // 120 when the installer library or its function is missing, 1064 when a fault ended
  // the calls.
  virtual uint32_t InstallMsiPackage(const String& path, int32_t ui_level, void* owner,
                                     const String& command_line) = 0;
  // Device setup loaded from the system folder, with its SetupCopyOEMInfW.
  virtual DeviceSetup DeviceSetupState() = 0;
  // SetupCopyOEMInfW; kFailed when the copy failed (last error set). *destination is
  // the final INF path, maybe empty.
  virtual CallOutcome CopyOemInf(const String& path, String* destination) = 0;
};

// The system's services; on the host every call fails.
ComponentServices& SystemComponents();

}  // namespace tess
