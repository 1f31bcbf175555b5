// The installer window: the full-screen window behind the wizard pages.
#pragma once

#include "core/string.h"

namespace tess {

struct InstallContext;

// Creates the installer window (minimised when asked) with the given title and keeps
// it in the context. Until the painted window is built it is a plain window.
void CreateInstallerWindow(InstallContext& context, const String& title);

// Sets the window's title and repaints it.
void SetInstallerWindowTitle(InstallContext& context, const String& title);

}  // namespace tess
