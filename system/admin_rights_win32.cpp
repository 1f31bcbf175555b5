/*
 * Tells whether the current token counts as an administrator by having Windows run an access
 * check. A descriptor built in memory grants one access bit to the Administrators group, and the
 * token is tested for that same bit. A failure along the way gives false.
 */
#include <windows.h>

#include "system/admin_rights.h"

namespace tess {
namespace {

constexpr DWORD kAdminProbeAccess = 1;

// A token that can be used for AccessCheck: the thread's impersonation token, or an
// impersonation copy of the process token.
HANDLE ImpersonationToken() {
  HANDLE token = nullptr;
  if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY | TOKEN_DUPLICATE, TRUE, &token)) {
    return token;
  }
  HANDLE process_token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &process_token)) {
    return nullptr;
  }
  HANDLE duplicate = nullptr;
  // AccessCheck takes only impersonation tokens, and a process token is a primary one.
  if (!DuplicateToken(process_token, SecurityImpersonation, &duplicate)) duplicate = nullptr;
  CloseHandle(process_token);
  return duplicate;
}

}  // namespace

bool HasAdministratorRights() {
  HANDLE token = ImpersonationToken();
  if (!token) return false;

  SID_IDENTIFIER_AUTHORITY nt_authority = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  bool result = false;
  if (AllocateAndInitializeSid(&nt_authority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                               DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins)) {
    // The ACE structure already includes the SID's first DWORD, so that is taken off once: 8 + 12
    // + 16 - 4 = 32 bytes for this SID with two subauthorities.
    DWORD acl_size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(admins) -
                     sizeof(DWORD);
    auto* acl = static_cast<PACL>(LocalAlloc(LPTR, acl_size));
    SECURITY_DESCRIPTOR descriptor;
    if (acl && InitializeAcl(acl, acl_size, ACL_REVISION) &&
        AddAccessAllowedAce(acl, ACL_REVISION, kAdminProbeAccess, admins) &&
        InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
        SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE)) {
      // AccessCheck insists on an owner and a group.
      SetSecurityDescriptorOwner(&descriptor, admins, FALSE);
      SetSecurityDescriptorGroup(&descriptor, admins, FALSE);
      GENERIC_MAPPING mapping = {kAdminProbeAccess, kAdminProbeAccess, kAdminProbeAccess,
                                 kAdminProbeAccess};
      PRIVILEGE_SET privileges;
      DWORD privileges_size = sizeof privileges;
      DWORD granted = 0;
      BOOL status = FALSE;
      if (AccessCheck(&descriptor, token, kAdminProbeAccess, &mapping, &privileges,
                      &privileges_size, &granted, &status)) {
        // A deny-only group, as in an unelevated administrator's token under UAC, does not match
        // the allowing ACE, so status is FALSE then.
        result = status != FALSE;
      }
    }
    // The descriptor only points at the ACL and the SID, so both have to outlive the check.
    if (acl) LocalFree(acl);
    FreeSid(admins);
  }
  CloseHandle(token);
  return result;
}

}  // namespace tess
