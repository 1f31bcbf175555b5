// Removal is not built yet: no product is found, so nothing is removed.
#include "uninstall/uninstaller.h"

#include "engine/install_context.h"

namespace tess {

bool LoadUninstallRecord(InstallContext&, const String&) { return false; }
bool RemoveProduct(InstallContext&) { return false; }
void RequestNotifyUrl(InstallContext&) {}
void RequestNotifyUrl(InstallContext&, const String&) {}
void StartSelfDeletion(InstallContext&) {}

}  // namespace tess
