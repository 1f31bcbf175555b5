// Phase 7: where the product goes: the earlier installation, the pages before
// installing, the installation directory and the start-menu folder.
#include "engine/install_context.h"
#include "engine/phases.h"
#include "engine/wizard_sequence.h"

namespace tess {

void PhaseTarget(InstallContext& context) {
  SyncPathContext(context);
  RunPagesBeforeInstall(context);
}

}  // namespace tess
