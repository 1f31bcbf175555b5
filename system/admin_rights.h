// Whether the run has administrator rights.
#pragma once

namespace tess {

// An access check of the thread's token (the process token when the thread has none)
// against a security descriptor that grants access to the Administrators group only.
bool HasAdministratorRights();

}  // namespace tess
