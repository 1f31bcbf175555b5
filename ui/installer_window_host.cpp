// The native build has no windows.
#include "engine/install_context.h"
#include "ui/installer_window.h"

namespace tess {

// Creates nothing and leaves context.installer_window as it was.
void CreateInstallerWindow(InstallContext&) {}
// The title is still stored, so later readers of alternative_title find it without a window.
void SetInstallerWindowTitle(InstallContext& context, const String& title) {
  context.window.alternative_title = title;
}
void RefreshInstallerWindow(InstallContext&) {}
void BringInstallerWindowForward(InstallContext&) {}
bool IsFontInstalled(const String&) { return false; }

}  // namespace tess
