// Phase 8: the progress page, and the folders the installation needs besides its
// destination.
#include "core/system_error.h"
#include "engine/install_context.h"
#include "engine/phases.h"
#include "system/file_layer.h"
#include "system/path.h"
#include "ui/progress_page.h"

namespace tess {
namespace {

void CreateLoggedFolder(InstallContext& context, const String& folder, const char* what) {
  if (folder.empty() || FolderExists(*context.fs, folder)) return;
  if (!CreateFolderTree(*context.fs, folder)) {
    context.log->AppendLine(String::Format("Failed to create %s folder \"%s\": %s", what,
                                           folder.c_str(), LastSystemErrorText().c_str()));
  }
}

}  // namespace

void PhasePreparation(InstallContext& context) {
  ShowProgressPage(context);
  const SetupData& setup = context.setup;
  // Without a subfolder name the uninstall data lie in the installation directory.
  if (!setup.UninstallSubdir.empty()) {
    CreateLoggedFolder(context, UninstallDataFolder(context), "uninstall data");
  }
  // The shared folder is absolute only for a product with uninstall support.
  if (IsAbsolutePath(setup.SharedPath)) CreateLoggedFolder(context, setup.SharedPath, "shared");
}

}  // namespace tess
