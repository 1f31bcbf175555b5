// The native build has no windows.
#include "engine/install_context.h"
#include "ui/installer_window.h"

namespace tess {

void CreateInstallerWindow(InstallContext&, const String&) {}
void SetInstallerWindowTitle(InstallContext&, const String&) {}

}  // namespace tess
