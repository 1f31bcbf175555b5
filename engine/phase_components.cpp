// Phases whose subsystems are not built yet do nothing.
#include "engine/phases.h"

#include "engine/install_context.h"

namespace tess {

void PhaseComponents(InstallContext&) {}

}  // namespace tess
