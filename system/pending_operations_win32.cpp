// The system's list of operations for the next start, read and written as raw bytes so
// that empty items (pending deletions) and every foreign entry survive unchanged.
#include <windows.h>

#include "system/reboot_ops.h"

namespace tess {
namespace {

constexpr wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kValue[] = L"PendingFileRenameOperations";

class RegistryPendingOperations : public PendingOperationsStore {
 public:
  bool Read(String* data) override {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                      &key) != ERROR_SUCCESS) {
      return false;
    }
    DWORD type = 0;
    DWORD size = 0;
    bool ok = false;
    // The value may grow between the two calls; read again until it fits.
    for (int attempt = 0; attempt < 4; ++attempt) {
      if (RegQueryValueExW(key, kValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
          type != REG_MULTI_SZ) {
        break;
      }
      data->SetLength(static_cast<int32_t>(size));
      DWORD got = size;
      LONG result = RegQueryValueExW(key, kValue, nullptr, &type,
                                     reinterpret_cast<BYTE*>(data->data()), &got);
      if (result == ERROR_MORE_DATA) continue;
      if (result == ERROR_SUCCESS && type == REG_MULTI_SZ) {
        data->SetLength(static_cast<int32_t>(got));
        ok = true;
      }
      break;
    }
    RegCloseKey(key);
    if (!ok) data->Clear();
    return ok;
  }

  bool Write(const String& data) override {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) !=
        ERROR_SUCCESS) {
      return false;
    }
    LONG result = RegSetValueExW(key, kValue, 0, REG_MULTI_SZ,
                                 reinterpret_cast<const BYTE*>(data.c_str()),
                                 static_cast<DWORD>(data.length()));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
  }
};

}  // namespace

PendingOperationsStore& SystemPendingOperations() {
  static RegistryPendingOperations store;
  return store;
}

}  // namespace tess
