/*
 * Reads the current user's SID and changes folder access lists through the Windows security
 * functions. One path merges a single grant into the existing list, the other puts a whole new
 * list in its place and stops inheritance from the parent. Both return a system error code, and
 * the buffers the system allocates are released with LocalFree.
 */
#include <windows.h>
// clang-format off
#include <aclapi.h>
#include <sddl.h>
// clang-format on

#include "core/wide_text.h"
#include "system/security.h"

namespace tess {

String CurrentUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return String();
  String out;
  DWORD size = 0;
  // The first call has no buffer and serves only to learn the size needed; the second one fills
  // the buffer.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  String buffer;
  buffer.SetLength(static_cast<int32_t>(size));
  if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    // The SID lies inside the buffer, so the buffer must outlive the conversion to text.
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    wchar_t* text = nullptr;
    if (ConvertSidToStringSidW(user->User.Sid, &text)) {
      out = FromWideText(text);
      LocalFree(text);
    }
  }
  CloseHandle(token);
  return out;
}

uint32_t AddRightsGrant(const String& path, const RightsGrant& grant) {
  PSID sid = nullptr;
  if (!ConvertStringSidToSidW(ToWideText(grant.sid).c_str(), &sid)) return GetLastError();
  std::wstring wide = ToWideText(path);
  PACL old_acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // The old list points into the returned descriptor, so the descriptor is freed only after the
  // new list has been built from it.
  DWORD error = GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, &old_acl, nullptr, &descriptor);
  if (error == ERROR_SUCCESS) {
    EXPLICIT_ACCESSW entry = {};
    entry.grfAccessPermissions = grant.rights;
    // GRANT_ACCESS adds these rights to those the user already has; SET_ACCESS would replace them.
    entry.grfAccessMode = GRANT_ACCESS;
    entry.grfInheritance = grant.inheritance;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_USER;
    entry.Trustee.ptstrName = static_cast<LPWSTR>(sid);
    PACL new_acl = nullptr;
    error = SetEntriesInAclW(1, &entry, old_acl, &new_acl);
    if (error == ERROR_SUCCESS) {
      error = SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, new_acl, nullptr);
      LocalFree(new_acl);
    }
    LocalFree(descriptor);
  }
  LocalFree(sid);
  return error;
}

uint32_t SetProtectedSecurity(const String& path, const String& descriptor_text) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          ToWideText(descriptor_text).c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return GetLastError();
  }
  BOOL present = FALSE, defaulted = FALSE;
  PACL acl = nullptr;
  // This is the result when the text converts but holds no access list, for instance one with only
  // an owner; the folder is then left untouched.
  DWORD error = ERROR_INVALID_SECURITY_DESCR;
  if (GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) && present) {
    std::wstring wide = ToWideText(path);
    // The PROTECTED flag is what cuts inheritance; the list alone would still receive the parent's
    // inheritable entries.
    error = SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, acl, nullptr);
  }
  LocalFree(descriptor);
  return error;
}

}  // namespace tess
