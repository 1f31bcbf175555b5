// RegistryWin32: the registry backend over the Win32 registry functions.
//
// Key paths and narrow value names go to the ANSI functions; a wide name goes to the
// wide ones. The 32/64-bit views are the KEY_WOW64_64KEY / KEY_WOW64_32KEY bits of the
// access mask; subkey deletion in a view uses RegDeleteKeyExA where the system has it.
#pragma once

#include "system/registry.h"

namespace tess {

class RegistryWin32 : public RegistryBackend {
 public:
  // Replaces the default "Registry Error" message box (for example by the installer's
  // own box that respects the automatic mode).
  using ErrorBox = void (*)(const String& system_text, const String& key_path);
  static void SetErrorBox(ErrorBox box);

  RegistryHandle RootHandle(RegistryRoot root) override;
  uint32_t OpenKey(RegistryHandle parent, const String& subkey, uint32_t access,
                   RegistryHandle* out) override;
  uint32_t CreateKey(RegistryHandle parent, const String& subkey, uint32_t access,
                     KeySecurity security, RegistryHandle* out, bool* created) override;
  void CloseKey(RegistryHandle key) override;
  uint32_t QueryValue(RegistryHandle key, const String& name, bool wide_name, uint32_t* type,
                      uint8_t* data, uint32_t* size) override;
  uint32_t SetValue(RegistryHandle key, const String& name, bool wide_name, uint32_t type,
                    const uint8_t* data, uint32_t size) override;
  uint32_t DeleteValue(RegistryHandle key, const String& name, bool wide_name) override;
  uint32_t DeleteSubkey(RegistryHandle key, const String& subkey, uint32_t view_bits) override;
  uint32_t EnumSubkey(RegistryHandle key, uint32_t index, String* name) override;
  uint32_t EnumValue(RegistryHandle key, uint32_t index, String* name) override;
  uint32_t QueryInfo(RegistryHandle key, uint32_t* subkeys, uint32_t* values) override;
  void SetLastError(uint32_t error) override;
  uint32_t LastError() const override;
  void ShowError(uint32_t error, const String& key_path) override;
};

}  // namespace tess
