// MemoryRegistry: an in-memory registry for tests on any system.
//
// Keys and value names compare without regard to ASCII letter case, data is stored as
// the bytes given (no code-page conversion between narrow and wide calls). With
// `wow64` set it plays a 32-bit process on 64-bit Windows: below HKLM\Software a key
// opened without the 64-bit view bit lands under Software\Wow6432Node.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "system/registry.h"

namespace tess {

class MemoryRegistry : public RegistryBackend {
 public:
  explicit MemoryRegistry(bool wow64 = false);
  ~MemoryRegistry() override;

  // --- Seeding and inspection by tests (paths without root prefix, "A\B\C").
  void SetValue(RegistryRoot root, const String& path, const String& name, uint32_t type,
                const String& bytes);
  // REG_SZ of the text's bytes without terminator (as many programs write them).
  void SetString(RegistryRoot root, const String& path, const String& name, const String& text);
  void SetDword(RegistryRoot root, const String& path, const String& name, uint32_t value);
  void CreateKeyPath(RegistryRoot root, const String& path);
  bool GetValue(RegistryRoot root, const String& path, const String& name, uint32_t* type,
                String* bytes) const;
  bool KeyExists(RegistryRoot root, const String& path) const;
  // Writes, creations and deletions at or below this key fail with access denied.
  void DenyWrites(RegistryRoot root, const String& path);
  // The security a key was created with (kInherited for seeded keys).
  KeySecurity SecurityOf(RegistryRoot root, const String& path) const;
  // Number of open handles (leak checks).
  int OpenHandleCount() const { return static_cast<int>(handles_.size()); }
  // Errors passed to ShowError, in order.
  struct ShownError {
    uint32_t error;
    String key_path;
  };
  const std::vector<ShownError>& shown_errors() const { return shown_errors_; }

  // --- RegistryBackend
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
  void SetLastError(uint32_t error) override { last_error_ = error; }
  uint32_t LastError() const override { return last_error_; }
  void ShowError(uint32_t error, const String& key_path) override {
    shown_errors_.push_back({error, key_path});
  }

 private:
  struct Node;
  struct Open {
    std::shared_ptr<Node> node;
    uint32_t access;
  };
  std::shared_ptr<Node> Resolve(RegistryHandle key) const;
  std::vector<std::string> Components(RegistryHandle parent, const String& subkey,
                                      uint32_t access) const;
  uint32_t Walk(RegistryHandle parent, const String& subkey, uint32_t access, bool create,
                KeySecurity security, std::shared_ptr<Node>* out, bool* created);
  std::shared_ptr<Node> Find(RegistryRoot root, const String& path) const;
  std::shared_ptr<Node> Make(RegistryRoot root, const String& path);

  bool wow64_;
  std::shared_ptr<Node> roots_[kRegistryRootCount];
  std::map<RegistryHandle, Open> handles_;
  RegistryHandle next_handle_ = 0x1000;
  uint32_t last_error_ = 0;
  std::vector<ShownError> shown_errors_;
};

}  // namespace tess
