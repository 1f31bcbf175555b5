#include "engine/install_context.h"

namespace tess {

InstallContext& Context() {
  static InstallContext context;
  return context;
}

}  // namespace tess
