// Whether a product is registered under the system's Uninstall key.
#pragma once

#include "core/string.h"
#include "system/registry.h"

namespace tess {

inline constexpr char kUninstallKeyPath[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Where a product's Uninstall key lives: HKCU for an installation for the current user
// only, HKLM for one for every user of the machine.
inline RegistryRoot RegistrationRoot(bool per_user) {
  return per_user ? RegistryRoot::kCurrentUser : RegistryRoot::kLocalMachine;
}

struct ProductRegistration {
  bool registered = false;
  String install_location;  // only when registered; empty when the value is missing
};

// A product counts as registered when its Uninstall key holds an "UninstallString" or a
// "QuietUninstallString".
ProductRegistration IsProductRegistered(const String& product_name,
                                        RegistryBackend& registry = DefaultRegistry(),
                                        RegistryRoot root = RegistryRoot::kLocalMachine);

}  // namespace tess
