/*
 * Carries the registry backend operations over to the Win32 registry functions and returns their
 * error codes unchanged, so callers compare against Win32 numbers. Handles travel as integers and
 * are cast back to HKEY for each call; whoever receives one from OpenKey or CreateKey has to close
 * it. Names go to the ANSI functions unless a value operation asks for the wide one, which first
 * converts the name to UTF-16. The error box callback is shared by the whole process.
 */
#include "system/registry_win32.h"

#include <aclapi.h>
#include <windows.h>

#include "core/system_error.h"

namespace tess {

namespace {

HKEY Key(RegistryHandle handle) { return reinterpret_cast<HKEY>(handle); }

RegistryWin32::ErrorBox g_error_box = nullptr;

// The name as UTF-16 for the wide functions (terminated).
String WideName(const String& name) {
  String wide;
  String::ToWide(name.c_str(), name.length(), kCodePageDefault, wide);
  return wide;
}
// The pointer leads into the buffer of `wide`, so callers keep that String in a local until the
// Win32 call returns.
const wchar_t* WidePtr(const String& wide) {
  return reinterpret_cast<const wchar_t*>(wide.c_str());
}

// Lets the local Users group read and write values and create subkeys of a key the
// installer made for its product; the key keeps every entry it inherited.
void GrantUsersProductRights(HKEY created, REGSAM view) {
  HKEY key = nullptr;
  // The empty subkey opens the same key a second time, because the caller's handle may lack
  // WRITE_DAC: kRightsReadWrite (0x2000F) does. On failure the key simply keeps its inherited
  // rules.
  if (RegOpenKeyExA(created, "", 0, READ_CONTROL | WRITE_DAC | view, &key) != ERROR_SUCCESS) {
    return;
  }
  PACL old_dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // old_dacl points into the descriptor, so the descriptor must stay allocated until the new list
  // has been built.
  if (GetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, &old_dacl,
                      nullptr, &descriptor) == ERROR_SUCCESS) {
    SID_IDENTIFIER_AUTHORITY nt_authority = SECURITY_NT_AUTHORITY;
    PSID users = nullptr;
    // Two subauthorities name the built-in Users group. A SID works on every Windows language,
    // while the group's display name is translated.
    if (AllocateAndInitializeSid(&nt_authority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                 DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0, &users)) {
      EXPLICIT_ACCESSA access;
      ZeroMemory(&access, sizeof(access));
      access.grfAccessPermissions = kUsersProductKeyRights;
      // GRANT_ACCESS adds to what the list already gives the group; SET_ACCESS would replace it.
      access.grfAccessMode = GRANT_ACCESS;
      access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
      access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
      access.Trustee.TrusteeType = TRUSTEE_IS_GROUP;
      access.Trustee.ptstrName = static_cast<LPSTR>(users);
      PACL new_dacl = nullptr;
      if (SetEntriesInAclA(1, &access, old_dacl, &new_dacl) == ERROR_SUCCESS) {
        SetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, new_dacl,
                        nullptr);
        LocalFree(new_dacl);
      }
      FreeSid(users);
    }
    LocalFree(descriptor);
  }
  // Closes the second handle; `created` stays open for the caller.
  RegCloseKey(key);
}

using RegDeleteKeyExAFn = LONG(WINAPI*)(HKEY, LPCSTR, REGSAM, DWORD);

}  // namespace

// Passing null brings back the plain message box in ShowError.
void RegistryWin32::SetErrorBox(ErrorBox box) { g_error_box = box; }

RegistryHandle RegistryWin32::RootHandle(RegistryRoot root) {
  HKEY key = HKEY_LOCAL_MACHINE;
  switch (root) {
    case RegistryRoot::kLocalMachine:
      key = HKEY_LOCAL_MACHINE;
      break;
    case RegistryRoot::kCurrentUser:
      key = HKEY_CURRENT_USER;
      break;
    case RegistryRoot::kClassesRoot:
      key = HKEY_CLASSES_ROOT;
      break;
    case RegistryRoot::kUsers:
      key = HKEY_USERS;
      break;
    case RegistryRoot::kCurrentConfig:
      key = HKEY_CURRENT_CONFIG;
      break;
    case RegistryRoot::kDynData:
      key = HKEY_DYN_DATA;
      break;
  }
  return reinterpret_cast<RegistryHandle>(key);
}

uint32_t RegistryWin32::OpenKey(RegistryHandle parent, const String& subkey, uint32_t access,
                                RegistryHandle* out) {
  HKEY key = nullptr;
  const LONG error = RegOpenKeyExA(Key(parent), subkey.c_str(), 0, access, &key);
  // *out is written on success alone, so a failed open leaves the caller's variable as it was.
  if (error == ERROR_SUCCESS) *out = reinterpret_cast<RegistryHandle>(key);
  return static_cast<uint32_t>(error);
}

uint32_t RegistryWin32::CreateKey(RegistryHandle parent, const String& subkey, uint32_t access,
                                  KeySecurity security, RegistryHandle* out, bool* created) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  // No security attributes: the key inherits its parent's access rules.
  const LONG error = RegCreateKeyExA(Key(parent), subkey.c_str(), 0, nullptr, 0, access, nullptr,
                                     &key, &disposition);
  if (error != ERROR_SUCCESS) return static_cast<uint32_t>(error);
  const bool is_new = disposition == REG_CREATED_NEW_KEY;
  // A key that already existed keeps its access rules. The view bits are passed on so that the
  // reopen lands in the same view: access 0x2010F gives 0x100, the 64-bit view.
  if (is_new && security == KeySecurity::kUsersMayWrite) {
    GrantUsersProductRights(key, access & kViewBits);
  }
  *out = reinterpret_cast<RegistryHandle>(key);
  if (created) *created = is_new;
  return ERROR_SUCCESS;
}

void RegistryWin32::CloseKey(RegistryHandle key) { RegCloseKey(Key(key)); }

// *size holds the buffer's capacity on entry and the value's byte count on return. It is copied
// back on errors too, so after ERROR_MORE_DATA the caller knows how far to grow the buffer.
uint32_t RegistryWin32::QueryValue(RegistryHandle key, const String& name, bool wide_name,
                                   uint32_t* type, uint8_t* data, uint32_t* size) {
  DWORD t = 0;
  DWORD n = *size;
  LONG error;
  if (wide_name) {
    const String wide = WideName(name);
    error = RegQueryValueExW(Key(key), WidePtr(wide), nullptr, &t, data, &n);
  } else {
    error = RegQueryValueExA(Key(key), name.c_str(), nullptr, &t, data, &n);
  }
  if (type) *type = t;
  *size = n;
  return static_cast<uint32_t>(error);
}

// Only the name is converted here. With wide_name, text data must already be UTF-16, and `size`
// counts bytes, including any terminator to be stored.
uint32_t RegistryWin32::SetValue(RegistryHandle key, const String& name, bool wide_name,
                                 uint32_t type, const uint8_t* data, uint32_t size) {
  if (wide_name) {
    const String wide = WideName(name);
    return static_cast<uint32_t>(RegSetValueExW(Key(key), WidePtr(wide), 0, type, data, size));
  }
  return static_cast<uint32_t>(RegSetValueExA(Key(key), name.c_str(), 0, type, data, size));
}

uint32_t RegistryWin32::DeleteValue(RegistryHandle key, const String& name, bool wide_name) {
  if (wide_name) {
    const String wide = WideName(name);
    return static_cast<uint32_t>(RegDeleteValueW(Key(key), WidePtr(wide)));
  }
  return static_cast<uint32_t>(RegDeleteValueA(Key(key), name.c_str()));
}

uint32_t RegistryWin32::DeleteSubkey(RegistryHandle key, const String& subkey, uint32_t view_bits) {
  // Looked up once at run time, since a direct import would keep the program from loading on
  // systems that lack the function. GetModuleHandleA suffices because the other registry calls
  // already bring in advapi32.dll.
  static const auto delete_ex = reinterpret_cast<RegDeleteKeyExAFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("advapi32.dll"), "RegDeleteKeyExA")));
  if (delete_ex) {
    return static_cast<uint32_t>(delete_ex(Key(key), subkey.c_str(), view_bits & kViewBits, 0));
  }
  // Systems without the function have no registry views.
  return static_cast<uint32_t>(RegDeleteKeyA(Key(key), subkey.c_str()));
}

uint32_t RegistryWin32::EnumSubkey(RegistryHandle key, uint32_t index, String* name) {
  // A key name has at most 255 characters, plus the terminator. `length` goes in as the buffer
  // size and comes back without the terminator.
  char buffer[256];
  DWORD length = sizeof(buffer);
  const LONG error =
      RegEnumKeyExA(Key(key), index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
  if (error == ERROR_SUCCESS) *name = String(buffer, static_cast<int32_t>(length));
  return static_cast<uint32_t>(error);
}

uint32_t RegistryWin32::EnumValue(RegistryHandle key, uint32_t index, String* name) {
  String buffer;
  // Value names may reach 16383 characters, so the buffer with its terminator lives in a String
  // instead of on the stack.
  buffer.SetLength(16384);
  DWORD length = 16384;
  const LONG error =
      RegEnumValueA(Key(key), index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
  if (error == ERROR_SUCCESS) *name = buffer.Left(static_cast<int32_t>(length));
  return static_cast<uint32_t>(error);
}

uint32_t RegistryWin32::QueryInfo(RegistryHandle key, uint32_t* subkeys, uint32_t* values) {
  DWORD s = 0;
  DWORD v = 0;
  const LONG error = RegQueryInfoKeyA(Key(key), nullptr, nullptr, nullptr, &s, nullptr, nullptr, &v,
                                      nullptr, nullptr, nullptr, nullptr);
  // Either pointer may be null when the caller wants just one count.
  if (subkeys) *subkeys = s;
  if (values) *values = v;
  return static_cast<uint32_t>(error);
}

// The leading :: picks the Win32 function; without it the method would call itself.
void RegistryWin32::SetLastError(uint32_t error) { ::SetLastError(error); }

uint32_t RegistryWin32::LastError() const { return ::GetLastError(); }

void RegistryWin32::ShowError(uint32_t error, const String& key_path) {
  const String text = SystemErrorText(error);
  // An installed callback also gets the key path, which the fallback box doesn't show.
  if (g_error_box) {
    g_error_box(text, key_path);
  } else {
    MessageBoxA(nullptr, text.c_str(), "Registry Error", MB_OK | MB_ICONERROR);
  }
}

RegistryBackend& SystemRegistry() {
  static RegistryWin32 registry;
  return registry;
}

}  // namespace tess
