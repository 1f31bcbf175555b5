/*
 * Opens and closes a system restore point through a function looked up at run time in
 * srclient.dll. The first start sets up COM security for the process, then finds the function,
 * then sends the begin request. The sequence number from that request is kept in a file-level
 * variable, and the commit sends it back to name the same restore point. COM must already be
 * initialised on the calling thread, since nothing here does it.
 */
#include <windows.h>
// clang-format off
#include <objbase.h>
#include <aclapi.h>
// clang-format on

#include <cstring>

#include "core/system_error.h"
#include "system/dll_loading.h"
#include "system/restore_point.h"

namespace tess {
namespace {

// The system's RESTOREPOINTINFOW and STATEMGRSTATUS (packed as the library expects).
#pragma pack(push, 1)
struct RestorePointInfo {
  DWORD event_type;
  DWORD restore_point_type;
  INT64 sequence_number;
  wchar_t description[256];
};
// Packing matters here: the sequence number sits at offset 4, where default alignment would put it
// at 8.
struct StateManagerStatus {
  DWORD status;
  INT64 sequence_number;
};
#pragma pack(pop)

using SetRestorePointFn = BOOL(WINAPI*)(RestorePointInfo*, StateManagerStatus*);

constexpr DWORD kBeginSystemChange = 100;
constexpr DWORD kEndSystemChange = 101;
constexpr DWORD kApplicationInstall = 0;

SetRestorePointFn set_restore_point = nullptr;
// Zero means that no restore point is open.
INT64 open_sequence = 0;

// COM security for the restore point's calls: owner and group the administrators; each
// of five callers may execute locally.
String SetUpComSecurity() {
  static const struct {
    WELL_KNOWN_SID_TYPE type;
    const char* failure;
  } kTrustees[] = {
      {WinBuiltinAdministratorsSid, "Unable to create admin SID."},
      {WinLocalServiceSid, "Unable to create local service SID."},
      {WinNetworkServiceSid, "Unable to create network service SID."},
      {WinSelfSid, "Unable to create self SID."},
      {WinLocalSystemSid, "Unable to create local system SID."},
  };
  // The entries below hold pointers into this array, so it must live until the access list is
  // built.
  BYTE sids[5][SECURITY_MAX_SID_SIZE];
  EXPLICIT_ACCESSW entries[5] = {};
  for (int i = 0; i < 5; ++i) {
    DWORD size = SECURITY_MAX_SID_SIZE;
    if (!CreateWellKnownSid(kTrustees[i].type, nullptr, sids[i], &size))
      return kTrustees[i].failure;
    entries[i].grfAccessPermissions = 3;  // COM_RIGHTS_EXECUTE | COM_RIGHTS_EXECUTE_LOCAL
    entries[i].grfAccessMode = SET_ACCESS;
    entries[i].grfInheritance = NO_INHERITANCE;
    entries[i].Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entries[i].Trustee.TrusteeType = TRUSTEE_IS_GROUP;
    // With TRUSTEE_IS_SID the name field carries a SID pointer, not a string.
    entries[i].Trustee.ptstrName = reinterpret_cast<LPWSTR>(sids[i]);
  }
  PACL acl = nullptr;
  if (SetEntriesInAclW(5, entries, nullptr, &acl) != ERROR_SUCCESS) return "Unable to create ACL.";
  String failure;
  // The descriptor only points at the SIDs and the access list; it copies neither. Both must stay
  // valid until CoInitializeSecurity returns, which is why the list is freed at the end, on the
  // failure branches too.
  SECURITY_DESCRIPTOR descriptor;
  if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION)) {
    failure = "Unable to create security descriptor.";
  } else if (!SetSecurityDescriptorOwner(&descriptor, sids[0], FALSE)) {
    failure = "Unable to set owner.";
  } else if (!SetSecurityDescriptorGroup(&descriptor, sids[0], FALSE)) {
    failure = "Unable to set group.";
  } else if (!SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE)) {
    failure = "Unable to set ACL.";
  } else {
    HRESULT hr = CoInitializeSecurity(&descriptor, -1, nullptr, nullptr,
                                      RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_IMP_LEVEL_IDENTIFY,
                                      nullptr, EOAC_DISABLE_AAA | EOAC_NO_CUSTOM_MARSHAL, nullptr);
    if (FAILED(hr)) {
      failure = String::Format("Error 0x%08X: %s", static_cast<unsigned>(hr),
                               SystemErrorText(static_cast<uint32_t>(hr)).c_str());
    }
  }
  LocalFree(acl);
  return failure;
}

}  // namespace

bool StartRestorePoint(const String& description, String* error) {
  // COM accepts its security settings once per process, so a second start must not repeat the
  // call. The flag is set only on success, and a later failure in this function leaves it set.
  static bool com_security_done = false;
  if (!com_security_done) {
    String failure = SetUpComSecurity();
    if (!failure.empty()) {
      *error = "Failed to initialize COM security: " + failure;
      return false;
    }
    com_security_done = true;
  }
  if (!set_restore_point) {
    HMODULE library = LoadSystemLibrary(L"srclient.dll");
    if (!library) {
      *error = "System Restore is not present.";
      return false;
    }
    set_restore_point = reinterpret_cast<SetRestorePointFn>(
        reinterpret_cast<void*>(GetProcAddress(library, "SRSetRestorePointW")));
    if (!set_restore_point) {
      *error = "SRSetRestorePointW is not present.";
      return false;
    }
  }
  RestorePointInfo info = {};
  info.event_type = kBeginSystemChange;
  info.restore_point_type = kApplicationInstall;
  const std::u16string text = RestorePointDescription(description);
  // At most 255 units are copied into the 256 of the zeroed array, 510 of its 512 bytes, so a
  // terminating zero always remains.
  std::memcpy(info.description, text.data(), text.size() * sizeof(char16_t));
  StateManagerStatus status = {};
  if (!set_restore_point(&info, &status)) {
    // The status filled in by the call takes precedence; the thread's last error serves only when
    // that status is zero.
    const uint32_t code = status.status ? status.status : GetLastError();
    *error = RestorePointFailureText(code, SystemErrorText(code));
    return false;
  }
  open_sequence = status.sequence_number;
  return true;
}

bool CommitRestorePoint() {
  if (!open_sequence || !set_restore_point) return false;
  RestorePointInfo info = {};
  info.event_type = kEndSystemChange;
  info.restore_point_type = kApplicationInstall;
  info.sequence_number = open_sequence;
  // Cleared before the call, so a second commit returns false even when this one fails.
  open_sequence = 0;
  StateManagerStatus status = {};
  return set_restore_point(&info, &status) != 0;
}

}  // namespace tess
