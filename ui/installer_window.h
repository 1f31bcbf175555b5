// The installer window: the borderless window that fills the screen behind the wizard
// pages, with its background, picture, title and copyright lines (WindowSettings).
#pragma once

#include "core/string.h"

namespace tess {

struct InstallContext;

// Creates and shows the installer window from context.window (minimised when the run
// was started so) and keeps it in the context. Failing to create it is fatal.
void CreateInstallerWindow(InstallContext& context);

// Sets the alternative title (shown when the package has no display title) and
// repaints the window.
void SetInstallerWindowTitle(InstallContext& context, const String& title);

// Repaints the whole window after a change to its settings.
void RefreshInstallerWindow(InstallContext& context);

// Brings the window to the foreground (after other programs were asked to close).
void BringInstallerWindowForward(InstallContext& context);

// Whether a font of that name is installed; answers are cached for the run.
bool IsFontInstalled(const String& name);

}  // namespace tess
