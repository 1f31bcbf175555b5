#include "system/shell_notify.h"

namespace tess {

// The native build has no shell to tell.
void NotifyFolderChanged(const String&) {}

}  // namespace tess
