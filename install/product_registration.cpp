#include "install/product_registration.h"

namespace tess {

ProductRegistration IsProductRegistered(const String& product_name, RegistryBackend& registry,
                                        RegistryRoot root) {
  ProductRegistration result;
  if (product_name.empty()) return result;
  RegistryKey key(registry);
  String path = String(kUninstallKeyPath) + "\\" + product_name;
  if (key.Open(root, path, kRegOpenExisting, kRightsRead) ==
      kRegOpenFailed) {
    return result;
  }
  result.registered = key.ValueExists("UninstallString") || key.ValueExists("QuietUninstallString");
  if (result.registered) result.install_location = key.ReadString("InstallLocation");
  return result;
}

}  // namespace tess
