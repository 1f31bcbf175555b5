// The native build runs the portable logic only; it has no Windows token to check.
#include <unistd.h>

#include "system/admin_rights.h"

namespace tess {

bool HasAdministratorRights() { return geteuid() == 0; }

}  // namespace tess
