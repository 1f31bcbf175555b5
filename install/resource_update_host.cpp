#include "install/uninstaller_file.h"

namespace tess {
namespace {

// Executables are not edited on the build machine.
class NoResourceUpdater : public ResourceUpdater {
 public:
  bool ReplaceIcons(const String&, const IconResources&, bool* opened) override {
    *opened = false;
    return false;
  }
};

}  // namespace

ResourceUpdater& SystemResourceUpdater() {
  static NoResourceUpdater updater;
  return updater;
}

}  // namespace tess
