/*
 * Holds the single run record and derives path values from it. SyncPathContext must run again
 * after a source text changes, since path_context is filled only there. It hands on the address of
 * a member, so the context must stay alive.
 */
#include "engine/install_context.h"

#include "system/path.h"

namespace tess {

void SyncPathContext(InstallContext& context) {
  PathContext& p = context.path_context;
  p.install_dir = context.install_dir;
  p.product_name = context.product_name;
  p.product_description = context.setup.ProductDescription;
  p.version = context.setup.DisplayVersion;
  p.shared_dir = context.setup.SharedPath;
  p.uninstall_dir = UninstallDataFolder(context);
  SetPathContext(&p);
}

String UninstallDataFolder(const InstallContext& context) {
  const String& subdir = context.setup.UninstallSubdir;
  return subdir.empty() ? context.install_dir : JoinPath(context.install_dir, subdir);
}

InstallContext& Context() {
  static InstallContext context;
  return context;
}

}  // namespace tess
