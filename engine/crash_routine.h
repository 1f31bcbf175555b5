// Registers the installer's crash routine with the exception filter.
#pragma once

namespace tess {

void InstallInstallerCrashHandler();

}  // namespace tess
